#!/bin/sh
# Fetches the public-domain bitmap fonts the font builder reads: the Debian
# packages console-setup-linux (Uni2-VGA14, Uni2-VGA8) and xfonts-base
# (misc-fixed 6x9 and 4x6), unpacked into tools/fonts/work/.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work="$here/work"
mkdir -p "$work/debs" "$work/root"
cd "$work/debs"
apt-get download console-setup-linux xfonts-base
for deb in *.deb; do dpkg-deb -x "$deb" "$work/root"; done
ls "$work/root/usr/share/consolefonts/Uni2-VGA14.psf.gz" \
   "$work/root/usr/share/consolefonts/Uni2-VGA8.psf.gz" \
   "$work/root/usr/share/fonts/X11/misc/6x9.pcf.gz" \
   "$work/root/usr/share/fonts/X11/misc/4x6.pcf.gz"
