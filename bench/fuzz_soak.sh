#!/usr/bin/env bash
# Soak of one fuzz target: far more runs than the bounded fuzz step of
# ./test, from the target's seeds, into a corpus of its own that is thrown
# away after. Goal: no crash, sanitizer report or failed check in RUNS runs.
# Not part of ./test (it takes minutes).
# usage: bench/fuzz_soak.sh [target] [runs] [jobs]
#   defaults: tzfile_fuzz, 10000000 runs, 1 job (each of N jobs does RUNS/N)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
target=${1:-tzfile_fuzz}
runs=${2:-10000000}
jobs=${3:-1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:halt_on_error=1}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDG_FUZZ=ON -DDG_BENCH=OFF -DDG_WINDOW=OFF >/dev/null
cmake --build build-fuzz -j4 --target "$target" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$root/build-fuzz/artifacts"
seeds=()
[[ -d fuzz/seeds/$target ]] && seeds=("$root/fuzz/seeds/$target")
start=$SECONDS
status=0
pids=()
for ((j = 0; j < jobs; ++j)); do
  # -close_fd_mask=2: the program's own warnings are not wanted here.
  "$root/build-fuzz/$target" -runs=$((runs / jobs)) -seed=$((j + 1)) -close_fd_mask=2 -rss_limit_mb=2048 \
    -timeout=20 -artifact_prefix="$root/build-fuzz/artifacts/$target-soak-" "$work/corpus" "${seeds[@]}" \
    >"$work/job$j.log" 2>&1 &
  pids+=($!)
done
for ((j = 0; j < jobs; ++j)); do
  if ! wait "${pids[j]}"; then
    status=1
    echo "soak: $target job $j FAILED"
    tail -n 40 "$work/job$j.log"
  fi
done
((status)) && exit 1
for ((j = 0; j < jobs; ++j)); do grep -E '^Done [0-9]+ runs' "$work/job$j.log" || tail -n 1 "$work/job$j.log"; done
echo "soak: $target clean after $runs runs in $((SECONDS - start)) s"
