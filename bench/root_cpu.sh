#!/usr/bin/env bash
# --root benchmark: under Xvfb at 1920x1080, the processor time of the live
# picture drawn into the root window at real time (NOCOPY, Map1 with the
# shipped places), as the CPU time the kernel counts for the process
# (/proc/PID/schedstat) over the measured seconds after a settling time.
# Goal: at most 0.1 % of one core, as the window's figure.
# Needs Xvfb and xdpyinfo.
# usage: bench/root_cpu.sh [dayglobe] [data-dir] [seconds, default 60]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dayglobe=$(realpath "${1:-$here/../build/dayglobe}")
data=$(realpath "${2:-$here/../data}")
seconds=${3:-60}
source "$here/lib.sh"
xvfb_pid=
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

start_xvfb 100 129 1920x1080x24
unset WAYLAND_DISPLAY XSCREENSAVER_WINDOW

measure() {
  local label=$1 before after; shift
  "$dayglobe" --data "$data" NOCOPY "$@" &
  pid=$!
  sleep 5
  before=$(cpu_ns "$pid")
  sleep "$seconds"
  after=$(cpu_ns "$pid")
  kill "$pid"
  wait "$pid" || true
  pid=
  awk -v d=$((after - before)) -v s="$seconds" -v l="$label" \
    'BEGIN { printf "CPU %s, %d s: %.3f %% of one core\n", l, s, 100 * d / 1e9 / s }'
}
measure "--root at 1920x1080" --root
