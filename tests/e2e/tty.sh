#!/usr/bin/env bash
# The terminal frontend end to end in a tmux pane of 160x50: the start-up
# help text, the world map in symbol mode with day and night in the
# palette's colours, P with a parameter, the zoom by keyboard (Space clicks),
# Escape ending with exit code 0, the terminal's settings as before and the
# --snapshot picture written; then
# a truncated map file whose fatal report stays readable after the end.
# Skips only without tmux.
# usage: tty.sh <dayglobe> <data-dir>
set -euo pipefail
dayglobe=$(realpath "$1")
data=$(realpath "$2")
command -v tmux >/dev/null || { echo "tty: tmux is not installed, skipped"; exit 0; }
work=$(mktemp -d)
socket=$work/tmux.sock
# The pane's shell may still be writing into the folder as the server ends.
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  for _ in 1 2 3 4 5; do rm -rf "$work" 2>/dev/null && return 0; sleep 0.2; done
  return 0
}
trap cleanup EXIT
cd "$work"

fails=0
fail() { echo "tty: $*"; fails=1; }
t() { tmux -S "$socket" "$@"; }
screen() { t capture-pane -t dg -p; }
colours() { t capture-pane -t dg -p -e; }
# Waits up to 10 s for the screen to hold a text.
wait_for() {
  for _ in $(seq 100); do screen | grep -qF -- "$1" && return 0; sleep 0.1; done
  return 1
}
# How often a 24-bit colour (R;G;B) is set in the pane.
count_colour() { colours | grep -oE "\[[34]8;2;$1m" | wc -l; }
# Waits up to 10 s for a colour to be set at least 20 times.
wait_colour() {
  for _ in $(seq 100); do [ "$(count_colour "$1")" -ge 20 ] && return 0; sleep 0.1; done
  return 1
}

t new-session -d -s dg -x 160 -y 50 "env -i PATH=$PATH HOME=$work TERM=tmux-256color bash --norc --noprofile"
t send-keys -t dg "cd $work && stty -g > before.txt" Enter
run="DISPLAY= DAYGLOBE_TTY=sextants,truecolor $dayglobe --data $data --tty"
t send-keys -t dg "$run --snapshot end.png; echo \"exit=\$?\"; stty -g > after.txt" Enter

wait_for "Command Line parameters" || fail "no help text at the start: $(screen | head -5)"
wait_for "Press any key to continue" || fail "no key prompt on the help screen"
t send-keys -t dg Space
wait_for "Dayglobe - Map 1" || fail "no status line with the map: $(screen | tail -3)"
# Night and day: the ocean in 0000AA and 5555FF, the land in 005500 and 00AA00.
for c in "0;0;170" "85;85;255" "0;85;0" "0;170;0"; do
  wait_colour "$c" || fail "map: colour $c set $(count_colour "$c") times"
done

t send-keys -t dg p
wait_for "Enter parameter" || fail "no parameter prompt after P"
t send-keys -t dg -l "LINE30"
t send-keys -t dg Enter
sleep 0.3
t send-keys -t dg Enter
wait_for "Dayglobe - Map 1" || fail "no map after P"
wait_colour "0;0;170" || fail "map after P: no ocean"

# Z, then a Space click at the pointer (the middle of the world map,
# Africa) steps to a map that holds the point. Space clicks only while the
# tool reads the mouse, so it is pressed again until the tool has started.
t send-keys -t dg z
zoomed=
for _ in $(seq 10); do
  sleep 0.5
  t send-keys -t dg Space
  for _ in $(seq 10); do
    if screen | grep -qE "Dayglobe - Map ([02-9]|1[0-9])"; then zoomed=1; break 2; fi
    sleep 0.1
  done
done
[ -n "$zoomed" ] || fail "Space did not zoom: $(screen | tail -1)"
t send-keys -t dg Escape
sleep 0.7

t send-keys -t dg Escape
wait_for "exit=" || fail "Escape did not end the program"
screen | grep -q "exit=0" || fail "exit code after Escape: $(screen | grep exit=)"
sleep 0.3
[ -s after.txt ] && cmp -s before.txt after.txt || fail "terminal settings not restored: $(cat before.txt) / $(cat after.txt 2>/dev/null)"
[ "$(identify -format %wx%h end.png 2>&1)" = 640x350 ] || fail "--snapshot: no picture at the end: $(identify end.png 2>&1)"

# Ctrl-Z and a SIGTSTP from outside suspend as full-screen programs do: the
# shell gets its screen and settings back, mouse reports off and the cursor
# shown; fg takes the terminal back (raw mode, the alternate screen, mouse
# reports, the cursor hidden) and paints the picture again, and x quits.
flag() { t display-message -p -t dg "#{$1}"; }
modes() { echo "alternate=$(flag alternate_on) mouse=$(flag mouse_any_flag) cursor=$(flag cursor_flag)"; }
# (A stopped job ends the shell's command line: the exit code comes from fg.)
rm -f after.txt
t send-keys -t dg "clear; $run NOCOPY" Enter
wait_for "Dayglobe - Map 1" || fail "suspend: no map: $(screen | tail -3)"
wait_colour "0;0;170" || fail "suspend: no ocean at the start"
dg_pid=$(pgrep -P "$(t display-message -p -t dg '#{pane_pid}')" -x dayglobe || true)
for how in key signal; do
  if [ "$how" = key ]; then t send-keys -t dg C-z; else kill -TSTP "$dg_pid"; fi
  wait_for "Stopped" || fail "suspend ($how): the shell does not say the program stopped: $(screen | tail -3)"
  sleep 0.3
  [ "$(modes)" = "alternate=0 mouse=0 cursor=1" ] || fail "suspend ($how): terminal modes while stopped: $(modes)"
  t send-keys -t dg "clear; stty -g > stopped.txt" Enter
  sleep 0.3
  cmp -s before.txt stopped.txt || fail "suspend ($how): settings while stopped: $(cat stopped.txt)"
  t send-keys -t dg "fg; echo \"exit=\$?\"; stty -g > after.txt" Enter
  wait_for "Dayglobe - Map 1" || fail "suspend ($how): no map after fg: $(screen | tail -3)"
  wait_colour "0;0;170" || fail "suspend ($how): the picture is not painted again after fg"
  [ "$(modes)" = "alternate=1 mouse=1 cursor=0" ] || fail "suspend ($how): terminal modes after fg: $(modes)"
done
t send-keys -t dg x
wait_for "exit=0" || fail "suspend: x does not quit after fg: $(screen | tail -3)"
sleep 0.3
cmp -s before.txt after.txt || fail "suspend: terminal settings not restored at the end"

# A truncated map file: the report is shown, stays after a key, and the
# shell prompt comes back.
head -c 5000 "$data/Map1.EGA" > MAP1.EGA
t send-keys -t dg "clear; $run NOCOPY; echo \"exit=\$?\"" Enter
wait_for "Error 100" || fail "no fatal report on the screen: $(screen | head -3)"
t send-keys -t dg x
for _ in $(seq 50); do screen | grep -q "exit=100" && break; sleep 0.1; done
screen | grep -q "exit=100" || fail "exit code after the fatal error: $(screen | grep exit=)"
screen | grep -q "Abnormal end to Dayglobe, Error 100, Disk read error" ||
  fail "the report is not readable after the end: $(screen | grep -v '^$' | tail -5)"
exit "$fails"
