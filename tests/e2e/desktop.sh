#!/usr/bin/env bash
# Desktop conveniences end to end: the user's configuration folder, --version,
# and headless time-lapses as numbered PNGs and as one looping GIF.
# usage: desktop.sh <dayglobe> <data-dir>
set -euo pipefail
dayglobe=$(realpath "$1")
data=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/here" "$work/home"
cd "$work/here"
fail() { echo "FAIL: $*"; exit 1; }
run() { env -u XDG_CONFIG_HOME HOME="$work/home" "$dayglobe" --headless --data "$data" "$@" >/dev/null; }

"$dayglobe" --version >version.txt || fail "--version exit code"
grep -Eq '^dayglobe [0-9]+\.[0-9]+' version.txt || fail "--version lacks the version"
grep -q "data folder: $data" <("$dayglobe" --data "$data" --version) || fail "--version lacks the data folder"

# ~/.config/dayglobe/dgconfig.dat is read from an empty folder; XDG_CONFIG_HOME wins over HOME.
run --at 1989-02-18T12:30:00 NOCOPY --snapshot world.png || fail "plain run"
mkdir -p "$work/home/.config/dayglobe"
echo MAP4 >"$work/home/.config/dayglobe/dgconfig.dat"
run --at 1989-02-18T12:30:00 NOCOPY --snapshot user.png --log user.log || fail "run with the user's folder"
cmp -s world.png user.png && fail "the user's dgconfig.dat was not read"
mkdir -p "$work/xdg/dayglobe"
echo MAP1 >"$work/xdg/dayglobe/dgconfig.dat"
XDG_CONFIG_HOME="$work/xdg" HOME="$work/home" "$dayglobe" --headless --data "$data" \
  --at 1989-02-18T12:30:00 NOCOPY --snapshot xdg.png >/dev/null || fail "run with XDG_CONFIG_HOME"
mkdir local && (cd local && echo MAP1 >dgconfig.dat && run --at 1989-02-18T12:30:00 NOCOPY --snapshot ../local.png) \
  || fail "run with a local dgconfig.dat"
cmp -s local.png xdg.png || fail "XDG_CONFIG_HOME's folder not preferred"
rm -r "$work/home/.config"

# A day in 24 numbered PNGs: each hour another picture, names from 1.
run --at 1989-03-21T00:00:00 NOCOPY --frames 24 --step 1h --snapshot 'day-%03d.png' || fail "PNG time-lapse"
[[ $(ls day-*.png | wc -l) == 24 && -f day-001.png && -f day-024.png ]] || fail "not 24 numbered PNGs"
cmp -s day-001.png day-013.png && fail "midnight and noon look the same"
run --at 1989-03-21T12:00:00 NOCOPY --snapshot noon.png || fail "noon snapshot"
cmp -s noon.png day-013.png || fail "frame 13 is not the picture of noon"

# The same day as one looping GIF at 10 frames a second.
run --at 1989-03-21T00:00:00 NOCOPY --frames 24 --step 1h --snapshot day.gif || fail "GIF time-lapse"
[[ $(head -c 6 day.gif) == GIF89a ]] || fail "no GIF89a header"
grep -q NETSCAPE2.0 day.gif || fail "the GIF does not loop"
if command -v identify >/dev/null; then
  [[ $(identify day.gif | wc -l) == 24 ]] || fail "the GIF has not 24 frames"
  [[ $(identify -format '%T %Wx%H\n' day.gif | sort -u) == "10 640x350" ]] || fail "frames not 640x350 at 1/10 s"
  # After the first, a frame stores only what changed; shown in turn, each is the hour's picture.
  [[ $(identify -format '%wx%h\n' day.gif | grep -vc 640x350) -gt 0 ]] || fail "every frame stored whole"
  convert day.gif -coalesce shown-%03d.png
  for hour in 0 6 13 23; do
    [[ $(compare -metric AE "shown-$(printf %03d "$hour").png" "day-$(printf %03d $((hour + 1))).png" null: 2>&1) == 0 ]] ||
      fail "GIF frame $((hour + 1)) shows another picture than day-$(printf %03d $((hour + 1))).png"
  done
fi

# A single snapshot named .gif is a GIF, the same picture as the PNG.
run --at 1989-03-21T12:00:00 NOCOPY --snapshot noon.gif || fail "GIF snapshot"
[[ $(head -c 6 noon.gif) == GIF89a ]] || fail "a .gif snapshot is no GIF"
if command -v compare >/dev/null; then
  [[ $(compare -metric AE noon.png noon.gif null: 2>&1) == 0 ]] || fail "the .gif snapshot is another picture"
fi

# Names and durations that cannot work are refused with a message, before anything is written.
for args in "--frames 3 --step 1h --snapshot plain.png" "--frames 3 --step 1h --snapshot %s-%d.png" \
            "--frames 3 --step 1h --snapshot 100%.png" "--frames 3 --snapshot d-%d.png" \
            "--frames 3 --step 1h" "--step 1h --snapshot x.png" "--frames 3 --step 15x --snapshot d.gif" \
            "--frames 3 --step 0m --snapshot d.gif"; do
  # shellcheck disable=SC2086
  if "$dayglobe" --headless --data "$data" NOCOPY $args >out.txt 2>&1; then fail "$args accepted"; fi
  [[ -s out.txt ]] || fail "$args: no message"
done
[[ -z $(ls ./*%* plain.png 2>/dev/null) ]] || fail "a refused name was written"
echo "desktop: ok"
