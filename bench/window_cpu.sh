#!/usr/bin/env bash
# Window benchmark: under Xvfb, the time from start to the first picture on
# screen (help screen, and map with NOCOPY) and the CPU the window uses at
# real time on Map1 with the shipped places (utime + stime from /proc over
# 30 seconds). Goals: first picture within 150 ms, at most 1 % of one core.
# usage: bench/window_cpu.sh [dayglobe] [data-dir] [seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dayglobe=$(realpath "${1:-$here/../build/dayglobe}")
data=$(realpath "${2:-$here/../data}")
seconds=${3:-30}
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

cc -O2 -o "$work/first_picture" "$here/window_first_picture.c" -lX11

# A display of our own.
display=
for n in $(seq 70 99); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=:$n; break; fi
done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display
cd "$work"

# Starts dayglobe with ARGS, prints "MS PID" of its first picture.
first_picture() { "$work/first_picture" "$dayglobe" --data "$data" "$@"; }

# Types Escape into the window.
end_with_escape() {
  local pid=$1
  xdotool search --sync --name '^Dayglobe' windowfocus --sync >/dev/null 2>&1 || true
  xdotool key Escape
  sleep 0.3
}

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Prints one first-picture time; a help screen takes a key before the map.
measure_start() {
  local label=$1 keys=$2 ms pid; shift 2
  read -r ms pid < <(first_picture "$@")
  if [ "$ms" = timeout ]; then echo "$label: nothing on screen within 10 s"; else echo "$label: $ms ms"; fi
  for _ in $(seq "$keys"); do end_with_escape "$pid"; done
}

for run in 1 2 3; do
  measure_start "first picture (help screen), run $run" 2
  measure_start "first picture (map, NOCOPY), run $run" 1 NOCOPY
done

read -r ms pid < <(first_picture NOCOPY)
sleep 5
hz=$(getconf CLK_TCK)
before=$(ticks "$pid")
sleep "$seconds"
after=$(ticks "$pid")
awk -v d=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "CPU at real time, Map1 with the shipped places, %d s: %.2f %% of one core\n", s, 100 * d / hz / s }'
end_with_escape "$pid"
for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || exit 0; sleep 0.1; done
echo "window_cpu: dayglobe did not end on Escape"
kill "$pid"
exit 1
