#!/usr/bin/env bash
# Pictures at a size beside xplanet: the whole process (wall time, median of
# RUNS, and peak memory) for the 3840x2160 and the 1920x1080 world map with
# CITY TWILIGHT MOON PRECISE, and xplanet's rectangular picture of the same
# instant and size; then one 1920x1080 time-lapse picture (11 pictures less
# one, over 10), and the floor: the per-pixel sun and the PNG encoding
# (dg_bench). Goals: at least 10 times faster than xplanet at both sizes,
# peak memory below xplanet's at 3840x2160, a time-lapse picture in 60 ms.
# Installs xplanet (Debian: xplanet) when it is missing and we are root.
# usage: bench/sized_picture.sh [build-dir] [data-dir] [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
data=$(realpath "${2:-$here/../data}")
runs=${3:-5}
dayglobe=$build/dayglobe
source "$here/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

if ! command -v xplanet >/dev/null; then
  if [[ $(id -u) -eq 0 ]]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xplanet
  else
    echo "xplanet is missing; as root run: apt-get install -y --no-install-recommends xplanet"
    exit 1
  fi
fi

at=2027-06-21T12:00:00
xdate=20270621.120000
keywords=(NOCOPY CITY TWILIGHT MOON PRECISE)
for size in 3840x2160 1920x1080; do
  read -r ms kb < <(measure_runs "$dayglobe" --data "$data" --headless --at "$at" "${keywords[@]}" --size "$size" \
    --snapshot "$work/d.png")
  read -r xms xkb < <(measure_runs xplanet -projection rectangular -date "$xdate" -geometry "$size" -num_times 1 \
    -output "$work/x.png")
  printf '%s dayglobe: %7.1f ms %6.1f MB   xplanet: %7.1f ms %6.1f MB   %.1f times faster, memory %.2f of xplanet'"'"'s\n' \
    "$size" "$ms" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" "$xms" "$(awk -v k="$xkb" 'BEGIN { print k / 1024 }')" \
    "$(awk -v a="$xms" -v b="$ms" 'BEGIN { print a / b }')" "$(awk -v a="$kb" -v b="$xkb" 'BEGIN { print a / b }')"
done

# One time-lapse picture: 11 pictures less 1, over 10.
read -r one _ < <(measure_runs "$dayglobe" --data "$data" --at "$at" "${keywords[@]}" --size 1920x1080 \
  --frames 1 --step 1h --snapshot "$work/f-%02d.png")
read -r eleven _ < <(measure_runs "$dayglobe" --data "$data" --at "$at" "${keywords[@]}" --size 1920x1080 \
  --frames 11 --step 1h --snapshot "$work/f-%02d.png")
awk -v a="$one" -v b="$eleven" 'BEGIN { printf "1920x1080 time-lapse: %.1f ms a picture\n", (b - a) / 10 }'

# The floor: what every picture pays whatever is drawn on it.
if [[ -x $build/dg_bench ]]; then
  echo "floor (dg_bench):"
  "$build/dg_bench" --benchmark_filter='BM_SizedDayWeights|BM_RgbPngWrite' 2>/dev/null |
    awk '/^BM_/ { name = $1; sub(/BM_SizedDayWeights/, "per-pixel sun", name); sub(/BM_RgbPngWrite/, "PNG encoding and write", name); printf "  %-40s %s %s\n", name, $2, $3 }'
fi
