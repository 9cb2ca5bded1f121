#!/bin/bash
# Regenerates the shipped vector data data/Map*.vec with dgvec from the sources fetched by fetch.sh,
# each tied to its data/Map*.EGA (run after make_maps.sh).
# usage: tools/mapdata/make_vectors.sh [BUILD_DIR] [PREVIEW_DIR]   (PREVIEW_DIR gets one PNG per map)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/maps.sh"
prepare_map_tool dgvec "$@"

# The world and the polar maps at 1:50m, the regional maps at 1:10m.
for entry in "${maps[@]}"; do
  IFS='|' read -r number box _ <<<"$entry"
  read -r kind bounds <<<"$box"
  scale=10m
  area=(--"$kind" $bounds)
  if [ "$number" = 1 ]; then
    scale=50m
    area=(--world)
  elif [ "$kind" = polar ]; then
    scale=50m
  fi
  png=()
  [ -n "$previews" ] && mkdir -p "$previews" && png=(--png "$previews/vectors$number.png")
  "$build/dgvec" --topology "$work/world-atlas/countries-$scale.json" --lakes "$work/lakes/ne_10m_lakes.shp" \
    --map "$root/data/Map$number.EGA" "${area[@]}" --out "$root/data/Map$number.vec" "${png[@]}"
done
