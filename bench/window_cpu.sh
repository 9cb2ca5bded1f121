#!/usr/bin/env bash
# Window benchmark: under Xvfb, the time from start to the first picture on
# screen (help screen, and map with NOCOPY) and the CPU the window uses at
# real time on Map1 with the shipped places, and with a rate set (F 0.01)
# at the default size and at --scale 2, as utime + stime from /proc over 30
# seconds each. Goals: first picture within 60 ms; at real time at most
# 0.2 % of one core, with a rate at most 3 %, with the zoom or the distance
# tool open at most 1 %. Then the time
# from an Escape typed at the running map to the end of the process (goal:
# within a frame and the program's ending).
# Needs Xvfb, xdpyinfo, xdotool and a C compiler with the X11 headers.
# usage: bench/window_cpu.sh [dayglobe] [data-dir] [seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dayglobe=$(realpath "${1:-$here/../build/dayglobe}")
data=$(realpath "${2:-$here/../data}")
seconds=${3:-30}
source "$here/lib.sh"
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

cc -O2 -o "$work/first_picture" "$here/window_first_picture.c" -lX11

# A display of our own.
start_xvfb 70 99 1280x1024x24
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

hz=$(getconf CLK_TCK)
# Prints the CPU a running window uses over the measured seconds.
measure_cpu() {
  local label=$1 ms pid before after; shift
  read -r ms pid < <(first_picture "$@")
  sleep 5
  before=$(ticks "$pid")
  sleep "$seconds"
  after=$(ticks "$pid")
  awk -v d=$((after - before)) -v hz="$hz" -v s="$seconds" -v l="$label" \
    'BEGIN { printf "CPU %s, %d s: %.2f %% of one core\n", l, s, 100 * d / hz / s }'
  stop "$pid"
}

measure_cpu "at real time, Map1 with the shipped places" NOCOPY
measure_cpu "with a rate (F 0.01), Map1 with the shipped places" NOCOPY --keys 'f0.01{enter}'
# The same at the size most desktops get (1280x960): the stretch's share.
measure_cpu "with a rate (F 0.01), --scale 2" NOCOPY --scale 2 --keys 'f0.01{enter}'
# The pointer tools open, the pointer at rest (goal: at most 1 %, like the map).
measure_cpu "with the zoom tool (Z) open" NOCOPY --keys z
measure_cpu "with the distance tool (D) open" NOCOPY --keys d

# Key to effect: Escape typed at the map sleeping at real time, until the
# process has ended.
for run in 1 2 3; do
  read -r ms pid < <(first_picture NOCOPY)
  sleep 2.3
  wid=$(xdotool search --sync --onlyvisible --pid "$pid" --name '^Dayglobe' | head -1)
  xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
  sleep 0.3
  start=$EPOCHREALTIME
  xdotool key Escape
  while kill -0 "$pid" 2>/dev/null && [ -z "$(awk '$3 == "Z"' "/proc/$pid/stat" 2>/dev/null)" ]; do sleep 0.001; done
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" -v r="$run" 'BEGIN { printf "Escape to the end of the program, run %d: %.0f ms\n", r, (b - a) * 1000 }'
  stop "$pid"
done
