#!/usr/bin/env bash
# The live picture in a window of another program, under Xvfb: --root draws
# the map on the root window and draws an uncovered part again; --window-id
# of a window made here (and XSCREENSAVER_WINDOW with --root, as xscreensaver
# runs its hacks) draws into that window; keys typed there do nothing;
# SIGTERM ends the run with exit 0; a window that does not exist is refused.
# Skips only without Xvfb.
# usage: root.sh <dayglobe> <data-dir>
set -euo pipefail
source "$(dirname "$0")/lib.sh" "$@"
for tool in Xvfb xwd convert xdpyinfo xdotool cc; do
  if ! command -v "$tool" >/dev/null; then
    [ "$tool" = Xvfb ] && { echo "root: Xvfb is not installed, skipped"; exit 0; }
    echo "root: $tool is missing (scripts/setup.sh installs it)"; exit 1
  fi
done
fails=0
fail() { echo "root: $*"; fails=1; }

start_xvfb 170 199 800x600x24
unset WAYLAND_DISPLAY XSCREENSAVER_WINDOW

# A plain window of another program, white, at 20,20: prints its id.
printf '%s\n' '#include <X11/Xlib.h>' '#include <stdio.h>' '#include <unistd.h>' \
  'int main(void) { Display* d = XOpenDisplay(0);' \
  '  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 20, 20, 320, 240, 0, 0, 0xFFFFFF);' \
  '  XMapWindow(d, w); XSync(d, 0); printf("0x%lx\n", w); fflush(stdout); for (;;) pause(); }' >window.c
cc -o window window.c -lX11
open_window() {
  ./window >wid.txt &
  win_pid=$!
  for _ in $(seq 50); do [ -s wid.txt ] && break; sleep 0.05; done
  wid=$(cat wid.txt)
}
close_window() {
  kill "$win_pid"
  wait "$win_pid" 2>/dev/null || true
  win_pid=
  rm -f wid.txt
}

# Per cent of the shot's pixels in ocean blue and land green.
map_share() {
  convert "$@" -format %c histogram:info:- | awk '
    { n = $1; sub(":", "", n); total += n; if ($0 ~ /#(0000AA|5555FF|00AA00|55FF55|005500)/) hit += n }
    END { printf "%d", total ? 100 * hit / total : 0 }'
}

# --root: the map on the root window.
"$dayglobe" --data "$data" --root NOCOPY 2>err.txt &
dg_pid=$!
sleep 2
xwd -root -silent >root.xwd
[ "$(map_share xwd:root.xwd)" -ge 50 ] || fail "--root: no map on the root window ($(map_share xwd:root.xwd) %)"
# A window over it goes away: the part it covered shows the map again.
open_window
sleep 0.3
close_window
sleep 0.6
xwd -root -silent >uncovered.xwd
[ "$(map_share xwd:uncovered.xwd -crop 320x240+20+20)" -ge 40 ] || fail "--root: the uncovered part is not drawn again"
# Keys on the root window do nothing (X or Escape would end a window's run).
xdotool key x Escape
sleep 0.5
kill -0 "$dg_pid" 2>/dev/null || fail "--root: a key ended the run"
end_run "--root"
grep -q "^dayglobe:" err.txt && fail "--root: $(cat err.txt)"

# --window-id: the map in that window; and XSCREENSAVER_WINDOW with --root.
open_window
"$dayglobe" --data "$data" --window-id "$wid" NOCOPY &
dg_pid=$!
sleep 2
xwd -id "$wid" -silent >window.xwd
[ "$(map_share xwd:window.xwd)" -ge 50 ] || fail "--window-id: no map in the window ($(map_share xwd:window.xwd) %)"
end_run "--window-id"
xdotool windowunmap --sync "$wid"; xdotool windowmap --sync "$wid"  # back to white
XSCREENSAVER_WINDOW=$(printf '%d' "$wid") "$dayglobe" --data "$data" --root NOCOPY &
dg_pid=$!
sleep 2
xwd -id "$wid" -silent >saver.xwd
[ "$(map_share xwd:saver.xwd)" -ge 50 ] || fail "XSCREENSAVER_WINDOW: no map in the window"
end_run "XSCREENSAVER_WINDOW"
close_window

# A window that does not exist, and a number that is none.
if "$dayglobe" --data "$data" --window-id 0x7ffffff NOCOPY 2>err.txt; then fail "an absent window was accepted"; fi
grep -q "there is no X window 0x7ffffff" err.txt || fail "absent window: $(cat err.txt)"
if "$dayglobe" --data "$data" --window-id 12abc NOCOPY 2>err.txt; then fail "--window-id 12abc was accepted"; fi
grep -q '12abc' err.txt || fail "--window-id 12abc: $(cat err.txt)"

exit "$fails"
