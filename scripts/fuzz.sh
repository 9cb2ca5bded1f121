#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# FUZZ_TOTAL_SECONDS (default 90) is shared out evenly between the targets,
# at least FUZZ_MIN_SECONDS (default 5) each; FUZZ_SECONDS fixes the time per
# target instead. A crash, leak or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
# Any sanitizer report ends the target with a failure, whoever runs this.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:halt_on_error=1}
# Absolute paths: some targets change their current folder while they run.
root=$PWD
source scripts/jobs.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDG_FUZZ=ON -DDG_BENCH=OFF -DDG_WINDOW=OFF >/dev/null
cmake --build build-fuzz -j"$dg_jobs" --target dg_fuzz_all
shopt -s nullglob
targets=("$root"/build-fuzz/*_fuzz)
if ((${#targets[@]} == 0)); then
  echo "fuzz: no targets"
  exit 0
fi
total=${FUZZ_TOTAL_SECONDS:-90}
seconds=${FUZZ_SECONDS:-$((total / ${#targets[@]}))}
((seconds < ${FUZZ_MIN_SECONDS:-5})) && seconds=${FUZZ_MIN_SECONDS:-5}
failed=0
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus=$root/build-fuzz/corpus/$name
  mkdir -p "$corpus" "$root"/build-fuzz/artifacts
  seeds=()
  [[ -d fuzz/seeds/$name ]] && seeds=("$root"/fuzz/seeds/$name)
  echo "fuzz: $name for ${seconds}s"
  log=$root/build-fuzz/$name.log
  # -close_fd_mask=2 drops the program's own warnings (one per odd input
  # would fill the log); libFuzzer's and the sanitizers' reports still come.
  if "$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -close_fd_mask=2 \
      -artifact_prefix="$root"/build-fuzz/artifacts/"$name"- "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    tail -n 1 "$log"
  else
    echo "fuzz: $name FAILED (full output in $log)"
    tail -n 40 "$log"
    failed=1
  fi
done
((failed)) && exit 1
echo "fuzz: done"
