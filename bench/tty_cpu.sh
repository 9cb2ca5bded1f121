#!/usr/bin/env bash
# Terminal benchmark: in a tmux pane of 160x50, the bytes the terminal
# frontend sends and the CPU it uses on Map1 with the shipped places (symbol
# mode; utime + stime from /proc over the measured seconds), at real time
# and with a rate set (F 0.01: the terminator moves at every pass).
# Goals: at real time at most 0.5 % of one core and under 2 KB a second;
# with a rate at most 5 % of one core.
# usage: bench/tty_cpu.sh [dayglobe] [data-dir] [seconds] [DAYGLOBE_TTY mode]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dayglobe=$(realpath "${1:-$here/../build/dayglobe}")
data=$(realpath "${2:-$here/../data}")
seconds=${3:-30}
mode=${4:-sextants,truecolor}
command -v tmux >/dev/null || { echo "tty_cpu: tmux is not installed"; exit 1; }
work=$(mktemp -d)
session=dgbench$$
socket="$work/tmux.sock"
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  for _ in 1 2 3 4 5; do rm -rf "$work" 2>/dev/null && return 0; sleep 0.2; done
  return 0
}
trap cleanup EXIT

hz=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Measures one run: LABEL, then dayglobe's arguments.
measure() {
  local label=$1 pid before after bytes; shift
  tmux -S "$socket" kill-server 2>/dev/null || true
  rm -f "$work/sent"
  tmux -S "$socket" new-session -d -s "$session" -x 160 -y 50 \
    "cd '$work' && DISPLAY= DAYGLOBE_TTY='$mode' exec '$dayglobe' --data '$data' --tty NOCOPY $*"
  sleep 5  # start-up and the first picture
  pid=$(tmux -S "$socket" list-panes -t "$session" -F '#{pane_pid}')
  tmux -S "$socket" pipe-pane -t "$session" -o "cat > '$work/sent'"
  before=$(ticks "$pid")
  sleep "$seconds"
  after=$(ticks "$pid")
  tmux -S "$socket" pipe-pane -t "$session"
  bytes=$(stat -c %s "$work/sent")
  awk -v d=$((after - before)) -v hz="$hz" -v s="$seconds" -v b="$bytes" -v m="$mode" -v l="$label" 'BEGIN {
    printf "terminal (%s) %s, Map1 with the shipped places, %d s: %.2f %% of one core, %.0f bytes a second\n",
           m, l, s, 100 * d / hz / s, b / s }'
}

measure "at real time"
measure "with a rate (F 0.01)" "--keys 'f0.01{enter}'"
