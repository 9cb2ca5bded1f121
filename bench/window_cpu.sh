#!/usr/bin/env bash
# Window benchmark: under Xvfb, the time from start to the first picture on
# screen (help screen, and map with NOCOPY) and the CPU the window uses at
# real time on Map1 with the shipped places (utime + stime from /proc over
# 30 seconds). Goals: first picture within 150 ms, at most 1 % of one core.
# Needs Xvfb, xdpyinfo and a C compiler with the X11 headers.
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

# Ends a measured program (the end-to-end test checks the orderly end).
stop() {
  kill "$1" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
}

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Prints the time to one start's first picture.
measure_start() {
  local label=$1 ms pid; shift
  read -r ms pid < <(first_picture "$@")
  if [ "$ms" = timeout ]; then echo "$label: nothing on screen within 10 s"; else echo "$label: $ms ms"; fi
  stop "$pid"
}

for run in 1 2 3; do
  measure_start "first picture (help screen), run $run"
  measure_start "first picture (map, NOCOPY), run $run" NOCOPY
done

read -r ms pid < <(first_picture NOCOPY)
sleep 5
hz=$(getconf CLK_TCK)
before=$(ticks "$pid")
sleep "$seconds"
after=$(ticks "$pid")
awk -v d=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "CPU at real time, Map1 with the shipped places, %d s: %.2f %% of one core\n", s, 100 * d / hz / s }'
stop "$pid"
