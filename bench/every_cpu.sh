#!/usr/bin/env bash
# Background run benchmark: the processor time of `--every 1m` writing a
# 1920x1080 picture (--size) and the EGA picture, as the CPU time the kernel
# counts for the process (/proc/PID/schedstat, nanoseconds) over the measured
# seconds, from just after its first picture. Goal: at most 0.05 % of one
# core averaged over 10 minutes at 1920x1080 (all but the writing asleep).
# usage: bench/every_cpu.sh [dayglobe] [data-dir] [seconds, default 600]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dayglobe=$(realpath "${1:-$here/../build/dayglobe}")
data=$(realpath "${2:-$here/../data}")
seconds=${3:-600}
source "$here/lib.sh"
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Prints the CPU share of one run with ARGS over the measured seconds and
# the time one picture took.
measure() {
  local label=$1 before after pictures; shift
  "$dayglobe" --data "$data" --every 1m --snapshot "$work/picture.png" NOCOPY "$@" &
  pid=$!
  for _ in $(seq 200); do [ -s "$work/picture.png" ] && break; sleep 0.05; done
  sleep 1
  local first
  first=$(cpu_ns "$pid")
  before=$(cpu_ns "$pid")
  sleep "$seconds"
  after=$(cpu_ns "$pid")
  kill "$pid"
  wait "$pid" || true
  pid=
  pictures=$(( (seconds + 59) / 60 ))
  awk -v d=$((after - before)) -v s="$seconds" -v l="$label" -v f="$first" -v n="$pictures" \
    'BEGIN { printf "%s, %d s: %.4f %% of one core (start and first picture %.0f ms; about %.1f ms a picture after)\n",
             l, s, 100 * d / 1e9 / s, f / 1e6, d / 1e6 / n }'
  rm -f "$work/picture.png"
}

measure "--every 1m --size 1920x1080" --size 1920x1080
measure "--every 1m, the EGA picture"
