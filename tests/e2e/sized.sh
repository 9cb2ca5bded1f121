#!/usr/bin/env bash
# Pictures at a size end to end: a truecolour PNG of the size asked for, the
# drawing module loaded only then (a plain snapshot maps libc and libm
# alone), bad sizes refused with a message and exit 1, a time-lapse GIF at
# a size, a background run at a size.
# usage: sized.sh <dayglobe> <data-dir>
set -euo pipefail
dayglobe=$(realpath "$1")
data=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
run() { "$dayglobe" --headless --data "$data" --at 2027-06-21T12:00:00 NOCOPY "$@"; }

# 512x256, 8-bit RGB (IHDR: width, height, depth 8, colour type 2).
run CITY TWILIGHT --size 512x256 --snapshot a.png >/dev/null || fail "--size run failed"
[[ $(od -An -tu1 -j16 -N10 a.png | tr -s ' ') == " 0 0 2 0 0 0 1 0 8 2" ]] || fail "not a 512x256 RGB PNG"

# Only --size loads cairo (a sanitizer build loads its shared run-time too).
LD_DEBUG=libs run --snapshot b.png 2>libs.txt >/dev/null
if ! grep -q '^DG_SANITIZE:BOOL=ON' "$(dirname "$dayglobe")/CMakeCache.txt" 2>/dev/null; then
  if grep 'calling init' libs.txt | grep -v -e ld-linux -e libc.so -e libm.so; then fail "a plain snapshot loads more"; fi
fi
grep -q 'calling init: .*libcairo' libs.txt && fail "a plain snapshot loads cairo"
LD_DEBUG=libs run --size 128x64 --snapshot c.png 2>libs.txt >/dev/null
grep -q 'calling init: .*libcairo' libs.txt || fail "--size does not load cairo"

for size in 63x100 100x16385 16384x16384 12x abc; do
  if run --size "$size" --snapshot d.png >out.txt 2>&1; then fail "--size $size accepted"; fi
  grep -q -- "--size" out.txt || fail "--size $size: no message"
  [[ ! -e d.png ]] || fail "--size $size wrote a picture"
done

# A time-lapse GIF at a size: 3 pictures of 200x100.
run --size 200x100 --frames 3 --step 1h --snapshot day.gif >/dev/null || fail "time-lapse at a size failed"
[[ $(head -c 6 day.gif) == GIF89a ]] || fail "no GIF"
[[ $(od -An -tu1 -j6 -N4 day.gif | tr -s ' ') == " 200 0 100 0" ]] || fail "GIF is not 200x100"
# A background run at a size writes its pictures at the size too.
timeout -s TERM 5 "$dayglobe" --data "$data" NOCOPY --size 200x100 --every 1m --snapshot bg.png >/dev/null || true
[[ $(od -An -tu1 -j16 -N10 bg.png | tr -s ' ') == " 0 0 0 200 0 0 0 100 8 2" ]] || fail "--every with --size: no 200x100 RGB PNG"
echo "sized: ok"
