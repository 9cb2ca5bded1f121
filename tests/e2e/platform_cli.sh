#!/usr/bin/env bash
# The program's command line end to end: --help, refused options, the
# missing window, a headless run to its snapshot, a key script's console
# transcript on standard output and in the log, lookup in the current folder,
# and outputs that cannot be written.
# usage: platform_cli.sh <dayglobe> <data-dir>
set -euo pipefail
dayglobe=$(realpath "$1")
data=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

"$dayglobe" --help >help.txt || fail "--help exit code"
for word in --headless --keys --snapshot --log --data --at COLORnxxyy TZONE; do
  grep -q -- "$word" help.txt || fail "--help lacks $word"
done

for args in "--nosuch" "--at 1989-13-01T00:00:00" "--keys {nosuch}" "--fps"; do
  # shellcheck disable=SC2086
  if "$dayglobe" $args --headless >out.txt 2>&1; then fail "$args accepted"; fi
  [[ -s out.txt ]] || fail "$args: no message"
done

# No frontend given and no window: one line saying how to run headless.
if env -u DISPLAY -u WAYLAND_DISPLAY "$dayglobe" NOCOPY >out.txt 2>&1 </dev/null; then fail "ran without a frontend"; fi
grep -q -- --headless out.txt || fail "no hint at --headless"

# Headless to the first pass: a 640x350 PNG.
"$dayglobe" --headless --data "$data" --at 1989-02-18T12:30:00 NOCOPY --snapshot a.png >/dev/null \
  || fail "headless run"
[[ $(head -c 8 a.png | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "snapshot is no PNG"
[[ $(od -An -tu1 -j16 -N8 a.png | tr -s ' ') == " 0 0 2 128 0 0 1 94" ]] || fail "snapshot is not 640x350"

# A script that ends the program with X still leaves the snapshot of the map.
"$dayglobe" --headless --data "$data" --at 1989-02-18T12:30:00 NOCOPY --keys x --snapshot c.png \
  >/dev/null || fail "headless run ended by X"
cmp -s a.png c.png || fail "no snapshot, or another picture, when X ends the run"

# The P dialogue typed by the script: console lines on stdout and in the log.
"$dayglobe" --headless --data "$data" --at 1989-02-18T12:30:00 NOCOPY --log run.log \
  --keys 'pNOC{bs}CITY\n\n' >out.txt || fail "scripted run"
grep -qx 'Enter parameter (null to end) - NOCITY' out.txt || fail "typed line not on stdout"
grep -qx 'console: Enter parameter (null to end) - NOCITY' run.log || fail "typed line not in the log"
grep -q '^text [0-9]* [0-9]* [0-9]* "' run.log || fail "no graphics texts in the log"

# A map in the current folder wins over the data folder (case ignored).
cp "$data/Map2.EGA" map1.ega
"$dayglobe" --headless --data "$data" --at 1989-02-18T12:30:00 NOCOPY --snapshot b.png >/dev/null \
  || fail "run with a local map"
cmp -s a.png b.png && fail "map1.ega in the current folder not used"
# Outputs that cannot be written, and a --data that is no folder: the exit
# code and a message naming the file. A file-size limit (with SIGXFSZ
# ignored) stands for a disk that fills up half-way.
touch plainfile
mkdir -p folder.png
ln -sf /dev/full full.png
while IFS='|' read -r limit args code named; do
  rm -f err.txt cut.png cut.gif
  # shellcheck disable=SC2086
  (trap '' XFSZ; ulimit -f "$limit"; exec "$dayglobe" --headless --data "$data" NOCOPY $args >/dev/full 2>err.txt) &&
    got=0 || got=$?
  [[ $got == "$code" ]] || fail "$args: exit code $got, not $code"
  grep -qF -- "$named" err.txt || fail "$args: the message does not name $named: $(cat err.txt)"
  [[ ! -e cut.png && ! -e cut.gif ]] || fail "$args: a picture cut short is left behind"
done <<'CASES'
unlimited|--log /dev/full|101|the log file /dev/full
unlimited|SHOWZONE|101|standard output
unlimited|--snapshot /nonexistent/x.png|1|/nonexistent/x.png
unlimited|--snapshot folder.png|1|snapshot file folder.png
unlimited|--snapshot full.png|101|snapshot file full.png
unlimited|--snapshot x.jpg|1|name it FILE.png or FILE.gif
unlimited|--frames 0 --step 1h --snapshot cut.gif|1|--frames must be at least 1
4|--snapshot cut.png|101|snapshot file cut.png
4|--frames 3 --step 1h --snapshot cut.gif|101|snapshot file cut.gif
unlimited|--snapshot=|1|--snapshot needs a value
unlimited|--log=|1|--log needs a value
unlimited|--data=|1|--data needs a value
1|--log cut.log|101|the log file cut.log
unlimited|--data /nonexistent|1|/nonexistent
unlimited|--data plainfile|1|plainfile
CASES
"$dayglobe" --headless --data "$data" NOCOPY SHOWZONE >&- 2>err.txt && fail "SHOWZONE to a closed standard output exits 0"
grep -q "standard output" err.txt || fail "no message for a closed standard output"
# A mistyped keyword and a map that does not exist change nothing, with one
# line each on standard error; in dgconfig.dat a line with blanks is a comment.
mkdir -p warn && printf 'CITY\nCTIY\n# my own settings\n' > warn/dgconfig.dat
(cd warn && "$dayglobe" --headless --data "$data" NOCOPY TIEM MAP99 --snapshot w.png 2>err.txt >/dev/null) ||
  fail "unknown keywords: exit code $?"
grep -qx 'dayglobe: "TIEM" on the command line is no keyword and was ignored (dayglobe --help lists them)' warn/err.txt ||
  fail "no warning for TIEM: $(cat warn/err.txt)"
grep -qF '"CTIY" in dgconfig.dat, line 2, is no keyword' warn/err.txt || fail "no warning for CTIY: $(cat warn/err.txt)"
grep -qF 'map 99 was ignored: no map file Map99.EGA' warn/err.txt || fail "no warning for MAP99: $(cat warn/err.txt)"
[[ $(wc -l < warn/err.txt) == 3 ]] || fail "not one line a mistake: $(cat warn/err.txt)"
[[ -s warn/w.png ]] || fail "no picture with the mistakes ignored"
echo "platform_cli: ok"
