#!/usr/bin/env bash
# Time-lapse file sizes: a day at 15 minutes (96 pictures) as Dayglobe's GIF
# and as numbered PNGs, beside the same frames optimised by ImageMagick
# (`-coalesce -layers OptimizeTransparency`), with the ratio. Goal: the GIF
# within 1.1 times ImageMagick's. The time a frame takes is BM_TimeLapseGifFrame
# and BM_PngSeriesFrame in dg_bench (DG_BENCH_DIR=/dev/shm leaves the disk out).
# usage: bench/timelapse_size.sh [dayglobe] [data-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dayglobe=$(realpath "${1:-$here/../build/dayglobe}")
data=$(realpath "${2:-$here/../data}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

day=(--headless --data "$data" --at 2027-06-21T00:00:00 NOCOPY --frames 96 --step 15m)
start=$EPOCHREALTIME
"$dayglobe" "${day[@]}" --snapshot day.gif
end=$EPOCHREALTIME
"$dayglobe" "${day[@]}" --snapshot 'day-%03d.png'
gif=$(stat -c %s day.gif)
png=$(cat day-*.png | wc -c)
awk -v b="$gif" -v s="$start" -v e="$end" \
  'BEGIN { printf "dayglobe GIF: %d bytes (the whole run %.0f ms, %.2f ms a picture)\n", b, (e - s) * 1000, (e - s) * 1000 / 96 }'
echo "dayglobe PNGs: $png bytes for 96 pictures"
if command -v /usr/bin/convert >/dev/null; then
  /usr/bin/convert day.gif -coalesce -layers OptimizeTransparency im.gif
  im=$(stat -c %s im.gif)
  echo "ImageMagick -layers OptimizeTransparency: $im bytes"
  awk -v a="$gif" -v b="$im" 'BEGIN { printf "ratio: %.3f (goal at most 1.1)\n", a / b }'
else
  echo "ImageMagick not installed: no comparison"
fi
