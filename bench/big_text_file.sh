#!/usr/bin/env bash
# Bounded reading benchmark: the wall time and peak memory of a headless start
# whose current folder holds a dgconfig.dat of SIZE megabytes (lines of 1000
# characters, of which only the first 80 are kept). Goal: the peak memory
# stays that of a run without the file, whatever SIZE is. A file over 64 MB
# is ignored (with a warning), so the default size stays below that.
# usage: bench/big_text_file.sh [dayglobe] [data-dir] [size-mb]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dayglobe=$(realpath "${1:-$here/../build/dayglobe}")
data=$(realpath "${2:-$here/../data}")
size=${3:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
run() { /usr/bin/time -f "%e s, %M KB peak" "$dayglobe" --headless --data "$data" NOCOPY 2>&1 >/dev/null | tail -1; }
echo "without dgconfig.dat: $(run)"
python3 -c "
import sys
line = b'x' * 999 + b'\n'
with open('dgconfig.dat', 'wb') as f:
    for _ in range($size * 1000): f.write(line)
"
echo "with a ${size} MB dgconfig.dat: $(run)"
