# What the benchmark scripts share (sourced): start_xvfb, and the measuring.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/xvfb.sh"

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Milliseconds from START to END ($EPOCHREALTIME values), three decimals.
elapsed_ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b - a) * 1000 }'; }

# Runs the command $runs times after one warm-up; prints "MEDIAN-MS MEDIAN-KB"
# (the peak resident size needs /usr/bin/time, else it reads 0).
measure_runs() {
  local ms=() kb=() start end
  "$@" >/dev/null 2>&1
  for _ in $(seq "$runs"); do
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    end=$EPOCHREALTIME
    ms+=("$(elapsed_ms "$start" "$end")")
    if [ -x /usr/bin/time ]; then
      kb+=("$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1)")
    else
      kb+=(0)
    fi
  done
  echo "$(median "${ms[@]}") $(median "${kb[@]}")"
}

# The CPU time the kernel counts for process PID so far, nanoseconds.
cpu_ns() { awk '{ print $1 }' "/proc/$1/schedstat"; }
