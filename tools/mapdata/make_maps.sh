#!/bin/bash
# Regenerates the shipped maps data/Map*.EGA with dgmap from the sources fetched by fetch.sh.
# usage: tools/mapdata/make_maps.sh [BUILD_DIR] [PREVIEW_DIR]   (PREVIEW_DIR gets one PNG per map)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/maps.sh"
prepare_map_tool dgmap "$@"

for entry in "${maps[@]}"; do
  IFS='|' read -r number box t1 t2 t3 <<<"$entry"
  read -r kind bounds <<<"$box"
  png=()
  [ -n "$previews" ] && mkdir -p "$previews" && png=(--png "$previews/map$number.png")
  # shellcheck disable=SC2086
  "$build/dgmap" --countries "$work/world-atlas/countries-10m.json" --lakes "$work/lakes/ne_10m_lakes.shp" \
    --"$kind" $bounds --title "$t1" "$t2" "$t3" --out "$root/data/Map$number.EGA" "${png[@]}"
done
