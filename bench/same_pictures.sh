#!/usr/bin/env bash
# Checks that two builds draw the same pictures: a headless snapshot of every
# shipped map (places on, at a few instants, the polar maps in both seasons)
# from each, compared pixel by pixel. For speed work on the display pass.
# Needs ImageMagick's compare.
# usage: bench/same_pictures.sh OLD-DAYGLOBE NEW-DAYGLOBE [data-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
old=$(realpath "$1")
new=$(realpath "$2")
data=$(realpath "${3:-$here/../data}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

differ=0
count=0
for map in "$data"/Map*.EGA; do
  n=$(basename "$map" .EGA); n=${n#Map}
  for at in 2027-06-21T12:00:00 2027-12-21T04:30:00 2026-03-20T18:15:00; do
    for style in NORM LIGHT; do
      args=(--data "$data" --headless --at "$at" NOCOPY CITY "MAP$n" "$style" LINE20 SHOWLL)
      "$old" "${args[@]}" --snapshot old.png >/dev/null
      "$new" "${args[@]}" --snapshot new.png >/dev/null
      count=$((count + 1))
      pixels=$(compare -metric AE old.png new.png null: 2>&1 || true)
      if [ "$pixels" != 0 ]; then
        echo "map $n at $at $style: $pixels pixels differ"
        differ=1
      fi
    done
  done
done
[ "$differ" = 0 ] && echo "all $count pictures the same"
exit "$differ"
