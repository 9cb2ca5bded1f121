#!/usr/bin/env bash
# Proves a change leaves the program's output alone: builds the commit REV
# (default HEAD) apart from the working tree, runs both builds headless over a
# fixed set of cases (every shipped map at fixed instants and keyword sets,
# plus key scripts for the tools, help, parameters and zone list) and compares
# the snapshots pixel by pixel, the --log transcripts and the standard output
# byte for byte.
# Each build reads its own tree's data/, so data changes show up as well.
# usage: scripts/snapshots.sh [REV]     (prints every difference; exit 1 on any)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rev=${1:-HEAD}
work=$root/build-snap
jobs=${SNAP_JOBS:-8}
rm -rf "$work/ref-src" "$work/new" "$work/ref"
mkdir -p "$work/ref-src" "$work/new" "$work/ref"

echo "snapshots: building $rev and the working tree"
git archive "$rev" | tar -x -m -C "$work/ref-src"  # -m: fresh times, so make rebuilds
build() {  # build <source> <build dir> [cmake options]: configured only where it has no cache yet
  [ -f "$2/CMakeCache.txt" ] || cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${@:3}" >/dev/null
  cmake --build "$2" -j"$jobs" --target dayglobe >/dev/null
}
build "$work/ref-src" "$work/ref-build" -DDG_BENCH=OFF
build "$root" "$root/build"  # the working tree's own build keeps its settings

# One case a line: a name, then the arguments after --headless, all split by "|".
cases() {
  local m
  for m in 0 $(seq 1 18); do
    local map=MAP$m
    ((m == 0)) && map=NOMAP
    echo "m${m}a|--at|1989-02-18T12:30:00|NOCOPY|CITY|MARK|LINE15|SHOWLL|FULL|$map"
    echo "m${m}b|--at|2025-06-21T03:10:00|NOCOPY|REV|FAST|NOCITY|TIMEB|LINE30|$map"
    echo "m${m}c|--at|2024-12-21T18:45:00|NOCOPY|DARK|CITY|NOMARK|SUN|HIDELL|$map"
    echo "m${m}d|--at|2031-09-23T23:59:59|NOCOPY|LIGHT|CITY|MARK|NONE|SLOW|SHOWMN|$map"
  done
  echo "help|--at|2000-01-01T00:00:00|--keys|?{esc}"
  echo "params|--at|2000-03-20T07:00:00|NOCOPY|--keys|pCITY{enter}{pass}pLINE10{enter}{pass}"
  echo "rate|--at|2000-03-20T07:00:00|NOCOPY|CITY|--keys|f5{enter}{pass}{pass}{pass}"
  echo "showzone|--at|2010-10-31T01:30:00|NOCOPY|SHOWZONE|--keys|{esc}"
  echo "zoom|--at|1989-02-18T12:30:00|NOCOPY|CITY|--keys|Z{mouse 338 76 1}{mouse 338 76 0}{ctrl}{ctrl}{alt}{alt}{esc}"
  echo "dist|--at|1989-02-18T12:30:00|NOCOPY|--keys|D{mouse 330 80 1}{mouse 330 80 0}{mouse 560 100 2}{mouse 560 100 0}{esc}"
  echo "settime|--at|1989-02-18T12:30:00|NOCOPY|--keys|t1990{enter}7{enter}4{enter}{enter}{enter}{enter}{pass}"
}

run() {  # run <binary> <data> <out dir> <name> <args...>
  local bin=$1 data=$2 out=$3 name=$4
  shift 4
  local rc=0
  (cd "$out" && "$bin" --headless --data "$data" "$@" --snapshot "$name.png" --log "$name.log" \
    >"$name.out" 2>"$name.err") || rc=$?
  echo "exit $rc" >>"$out/$name.out"
}

n=0
while IFS='|' read -r name args; do
  IFS='|' read -r -a argv <<<"$args"
  set -- "${argv[@]}"
  run "$work/ref-build/dayglobe" "$work/ref-src/data" "$work/ref" "$name" "$@"
  run "$root/build/dayglobe" "$root/data" "$work/new" "$name" "$@"
  n=$((n + 1))
done < <(cases)

# Pictures are compared by their pixels (the encoder may change how a PNG is
# packed), everything else byte for byte.
differ=0
diff -r -x '*.png' "$work/ref" "$work/new" >"$work/diff.txt" || differ=1
for ref in "$work"/ref/*.png; do
  [ -e "$ref" ] || continue
  png=$(basename "$ref")
  if [ ! -e "$work/new/$png" ]; then
    echo "Only in $work/ref: $png" >>"$work/diff.txt"
    differ=1
  elif ! pixels=$(compare -metric AE "$ref" "$work/new/$png" null: 2>&1) || [ "$pixels" != 0 ]; then
    echo "$png: $pixels pixels differ" >>"$work/diff.txt"
    differ=1
  fi
done
for new in "$work"/new/*.png; do
  [ -e "$new" ] && [ ! -e "$work/ref/$(basename "$new")" ] && { echo "Only in $work/new: $(basename "$new")" >>"$work/diff.txt"; differ=1; }
done
if [ "$differ" = 0 ]; then
  echo "snapshots: $n cases identical to $rev"
else
  cat "$work/diff.txt"
  echo "snapshots: output differs from $rev (cases in $work/ref and $work/new)"
  exit 1
fi
