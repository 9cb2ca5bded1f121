#!/usr/bin/env bash
# Makes Dayglobe's icon from the program's own north polar map: a headless
# picture at an equinox morning (day and night side by side), cut to a disc
# around the pole, at the hicolor theme's sizes, plus the 32x32 picture the
# window shows (as RGBA bytes compiled into the window frontend).
# usage: tools/icon/make_icon.sh [build/dayglobe]   (needs ImageMagick)
set -euo pipefail
cd "$(dirname "$0")/../.."
dayglobe=$(realpath "${1:-build/dayglobe}")
out=packaging/icons
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

env -u XDG_CONFIG_HOME HOME="$work" "$dayglobe" --headless --data data --at 2026-09-22T09:00:00 \
  NOCOPY MAP2 NONE NOCITY NOMARK HIDEMN --snapshot "$work/polar.png" >/dev/null
# The disc is cut from the middle of the picture once it has the 4:3 shape
# the screen gave it (640x350 shown as 640x480).
convert "$work/polar.png" -filter point -resize '640x480!' -gravity center -crop 420x420+0+0 +repage \
  "$work/square.png"
convert -size 420x420 xc:none -fill white -draw 'circle 209.5,209.5 209.5,2' "$work/mask.png"
convert "$work/square.png" "$work/mask.png" -alpha off -compose CopyOpacity -composite \
  -stroke '#202020' -strokewidth 4 -fill none -draw 'circle 209.5,209.5 209.5,2' "$work/disc.png"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$out/hicolor/${size}x${size}/apps"
  convert "$work/disc.png" -filter Lanczos -resize "${size}x${size}" -strip \
    "PNG32:$out/hicolor/${size}x${size}/apps/dayglobe.png"
done
# The window's own icon: 32x32 RGBA, row by row, as a C array.
{
  echo "// Dayglobe's window icon, 32x32 RGBA; made by tools/icon/make_icon.sh."
  echo "constexpr int kWindowIconSize = 32;"
  echo "constexpr unsigned char kWindowIconRgba[] = {"
  convert "$out/hicolor/32x32/apps/dayglobe.png" -depth 8 rgba:- | od -An -v -tu1 -w16 |
    sed 's/^ *//; s/  */, /g; s/$/,/'
  echo "};"
} >src/platform/window_icon.inc
echo "icon: $out/hicolor/*/apps/dayglobe.png and src/platform/window_icon.inc"
