#!/usr/bin/env bash
# Pointer tools benchmark: under Xvfb, the CPU the window uses while the zoom
# tool (Z) and the distance tool (D) stand open with the pointer at rest, as
# utime + stime from /proc over 30 seconds each. Goal: at most 1 % of one
# core, like the map view.
# Needs Xvfb, xdpyinfo, xdotool and a C compiler with the X11 headers.
# usage: bench/tools_cpu.sh [dayglobe] [data-dir] [seconds]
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

display=
for n in $(seq 70 99); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=:$n; break; fi
done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display
cd "$work"

stop() {
  kill "$1" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
}
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

# Starts the window on Map1 with the shipped places, types KEY into it and
# prints the CPU it uses at rest over the measured seconds.
measure_tool() {
  local label=$1 key=$2 ms pid wid before after
  read -r ms pid < <("$work/first_picture" "$dayglobe" --data "$data" NOCOPY)
  wid=$(xdotool search --sync --pid "$pid" | head -1)
  xdotool key --window "$wid" "$key"
  sleep 3
  xdotool mousemove --window "$wid" 340 200
  sleep 2
  before=$(ticks "$pid")
  sleep "$seconds"
  after=$(ticks "$pid")
  awk -v d=$((after - before)) -v hz="$hz" -v s="$seconds" -v l="$label" \
    'BEGIN { printf "CPU %s open, %d s: %.2f %% of one core\n", l, s, 100 * d / hz / s }'
  stop "$pid"
}

measure_tool "zoom tool (Z)" z
measure_tool "distance tool (D)" d
