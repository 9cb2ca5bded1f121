#!/usr/bin/env bash
# Output files end to end: a picture is replaced whole or not at all (a full
# disk, signals, SIGKILL, a reader polling it), outputs that would write one
# file are refused before anything is written, and a closed standard output
# neither lends its descriptor to the log nor goes unreported.
# usage: output_files.sh <dayglobe> <data-dir>
set -euo pipefail
dayglobe=$(realpath "$1")
data=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
mounted=
trap '[[ -z $mounted ]] || umount "$mounted"; rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
run() { "$dayglobe" --headless --data "$data" NOCOPY "$@"; }
# No hidden temporary file is left in the folder.
no_strays() {
  local strays
  strays=$(find "${1:-.}" -maxdepth 1 -name '.*' ! -name .)
  [[ -z $strays ]] || fail "temporary files left: $strays"
}
# The names in the current folder.
names() { find . -mindepth 1 -maxdepth 1 | sort; }

# Outputs on one file: refused with exit 1 before any file is made.
mkdir sub
touch held.png err.txt
ln -s held.png link.log
ln held.png hard.log
while IFS='|' read -r args code; do
  before=$(names)
  # shellcheck disable=SC2086
  run $args >/dev/null 2>err.txt && got=0 || got=$?
  [[ $got == "$code" ]] || fail "$args: exit code $got, not $code: $(cat err.txt)"
  if [[ $code == 1 ]]; then
    grep -q "same file" err.txt || fail "$args: no message naming the clash: $(cat err.txt)"
    [[ $(names) == "$before" ]] || fail "$args: a file was written before the refusal"
  fi
  rm -f -- f00[1-3].png f[1-3].png out.png run.log
done <<'CASES'
--log same.png --snapshot same.png|1
--log sub/../same.png --snapshot ./same.png|1
--log link.log --snapshot held.png|1
--log hard.log --snapshot held.png|1
--log f002.png --frames 3 --step 1h --snapshot f%03d.png|1
--log sub/../f3.png --frames 3 --step 1h --snapshot f%d.png|1
--log day.gif --frames 3 --step 1h --snapshot day.gif|1
--log f004.png --frames 3 --step 1h --snapshot f%03d.png|0
--log f2.png --frames 3 --step 1h --snapshot f%03d.png|0
--log /dev/null --snapshot out.png|0
--log run.log --snapshot out.png|0
CASES

# Standard output closed: the log keeps a descriptor of its own (each console
# line once) and the failed write to standard output is reported.
run --log run.log SHOWZONE >&- 2>err.txt && fail "a closed standard output exits 0"
grep -q "cannot write standard output" err.txt || fail "closed standard output not reported: $(cat err.txt)"
[[ -s run.log && -z $(grep '^console: ' run.log | sort | uniq -d) ]] || fail "console lines twice in the log"
# Standard error closed: its messages do not end up in the log.
(trap '' XFSZ; ulimit -f 4; exec "$dayglobe" --headless --data "$data" NOCOPY --log run.log --snapshot out.png \
  >/dev/null 2>&-) && fail "a snapshot cut short exits 0"
grep -q "dayglobe:" run.log && fail "standard error's messages went to the log"

# A write that fails (a file-size limit, SIGXFSZ ignored, stands for a full
# disk) leaves the old picture as it was, and no temporary file.
run --at 1989-03-21T00:00:00 --snapshot old.png >/dev/null
run --at 1989-03-21T00:00:00 --snapshot old.gif >/dev/null
for args in "--snapshot old.png" "--snapshot old.gif" "--frames 3 --step 1h --snapshot old.gif"; do
  cp old.png keep.png
  cp old.gif keep.gif
  # shellcheck disable=SC2086
  (trap '' XFSZ; ulimit -f 4; exec "$dayglobe" --headless --data "$data" NOCOPY --at 1989-06-21T00:00:00 $args \
    >/dev/null 2>err.txt) && fail "$args: a write cut short exits 0"
  grep -q "cannot write the snapshot file old" err.txt || fail "$args: no message: $(cat err.txt)"
  cmp -s old.png keep.png || fail "$args: the old PNG was changed"
  cmp -s old.gif keep.gif || fail "$args: the old GIF was changed"
  no_strays
done
# A real full disk, where one can be made (root: a small tmpfs).
mkdir small
if [[ $(id -u) == 0 ]] && mount -t tmpfs -o size=48k tmpfs small 2>/dev/null; then
  mounted=$work/small
  run --at 1989-03-21T00:00:00 --snapshot small/a.png >/dev/null || fail "a picture to the small disk"
  cp small/a.png keep.png
  # The rest of the disk filled, whatever size the pictures have.
  cat /dev/zero > small/filler 2>/dev/null || true
  run --at 1989-06-21T00:00:00 --snapshot small/a.png >/dev/null 2>err.txt && fail "a full disk exits 0"
  grep -q "No space left on device" err.txt || fail "full disk not reported: $(cat err.txt)"
  cmp -s small/a.png keep.png || fail "the full disk cost the old picture"
  no_strays small
  umount small
  mounted=
else
  echo "no tmpfs could be mounted: the full-disk case is left to the file-size limit above"
fi

# Signals during a long GIF time-lapse: the old GIF stays, the temporary file goes.
for sig in TERM HUP INT; do
  cp keep.gif old.gif
  "$dayglobe" --headless --data "$data" NOCOPY --at 1989-03-21T00:00:00 --frames 2000 --step 15m \
    --snapshot old.gif >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do [[ -n $(find . -maxdepth 1 -name '.old.gif.*.gif') ]] && break; sleep 0.02; done
  [[ -n $(find . -maxdepth 1 -name '.old.gif.*.gif') ]] || fail "SIG$sig: no hidden temporary GIF beside the target"
  kill -"$sig" "$pid"
  wait "$pid" && fail "SIG$sig: the time-lapse ended with exit 0"
  cmp -s old.gif keep.gif || fail "SIG$sig: the old GIF was changed"
  no_strays
done

# SIGKILL at random moments of rewrites, and a reader polling the picture.
python3 "$here/../../bench/picture_rewrites.py" "$dayglobe" "$data" --kills 60 --rewrites 200 ||
  fail "a broken picture was seen"
