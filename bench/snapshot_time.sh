#!/usr/bin/env bash
# Snapshot benchmark: the wall time and peak memory of one headless snapshot
# process (`--headless --at ... NOCOPY CITY --snapshot x.png`), median of 11
# runs, and beside it the peer renderer xplanet drawing a 640x350 picture
# once when it is installed, with the ratio of the medians. Goal: at most
# 8 ms and 6 MB, at least 15 times faster than xplanet; the north polar map
# (MAP2) within 1.5 times the world map's time.
# usage: bench/snapshot_time.sh [dayglobe] [data-dir] [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dayglobe=$(realpath "${1:-$here/../build/dayglobe}")
data=$(realpath "${2:-$here/../data}")
runs=${3:-11}
source "$here/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

read -r ms kb < <(measure_runs "$dayglobe" --data "$data" --headless --at 2027-06-21T12:00:00 NOCOPY CITY \
  --snapshot "$work/x.png")
printf 'dayglobe snapshot: %s ms, %.1f MB (median of %d)\n' "$ms" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" "$runs"

# The north polar map, whose first picture also builds every pixel's vector,
# against the world map: the two run in turn, so that a busy machine slows
# both alike.
snapshot() { "$dayglobe" --data "$data" --headless --at 2027-06-21T12:00:00 NOCOPY CITY "$1" --snapshot "$work/$1.png"; }
world=() polar=()
for _ in $(seq "$runs"); do
  for m in MAP1 MAP2; do
    start=$EPOCHREALTIME
    snapshot "$m" >/dev/null 2>&1
    end=$EPOCHREALTIME
    t=$(elapsed_ms "$start" "$end")
    if [ "$m" = MAP1 ]; then world+=("$t"); else polar+=("$t"); fi
  done
done
wms=$(median "${world[@]}") pms=$(median "${polar[@]}")
printf 'world / polar snapshot in turn: %s / %s ms (median of %d)\n' "$wms" "$pms" "$runs"
awk -v a="$pms" -v b="$wms" 'BEGIN { printf "polar / world: %.2f (goal: at most 1.5)\n", a / b }'

if command -v xplanet >/dev/null; then
  read -r xms xkb < <(measure_runs xplanet -geometry 640x350 -num_times 1 -output "$work/xplanet.png")
  printf 'xplanet 640x350:   %s ms, %.1f MB (median of %d)\n' "$xms" "$(awk -v k="$xkb" 'BEGIN { print k / 1024 }')" "$runs"
  awk -v a="$xms" -v b="$ms" 'BEGIN { printf "ratio: dayglobe %.1f times faster\n", a / b }'
else
  echo "xplanet not installed: no comparison"
fi
