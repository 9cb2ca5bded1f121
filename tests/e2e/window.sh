#!/usr/bin/env bash
# The window end to end under Xvfb: the help screen (yellow text on blue),
# a key on to the world map (blue ocean, green land), P with a parameter,
# zoom clicks over Europe, then Escape ends the program with exit code 0
# and the --snapshot picture; closing the window writes it too.
# Then a truncated world map: the report stays on the window until a key
# and is on standard error too; exit code 100.
# Skips only without Xvfb.
# usage: window.sh <dayglobe> <data-dir>
set -euo pipefail
source "$(dirname "$0")/lib.sh" "$@"
for tool in Xvfb xdotool xwd convert xdpyinfo; do
  if ! command -v "$tool" >/dev/null; then
    [ "$tool" = Xvfb ] && { echo "window: Xvfb is not installed, skipped"; exit 0; }
    echo "window: $tool is missing (scripts/setup.sh installs it)"; exit 1
  fi
done
start_xvfb 40 69 1024x768x24
unset WAYLAND_DISPLAY

fails=0
fail() { echo "window: $*"; fails=1; }

# Share (per thousand) of the window's pixels in each of the colours given
# as hex (RRGGBB), summed.
share() {
  local shot=$1; shift
  convert "xwd:$shot" -format %c histogram:info:- | awk -v want="$*" '
    { n = $1; sub(":", "", n); total += n
      for (i = 1; i <= NF; i++) if ($i ~ /^#[0-9A-F]+$/ && length($i) == 7) hex = substr($i, 2, 6)
      split(want, w, " "); for (k in w) if (hex == w[k]) hit += n }
    END { printf "%d\n", total ? 1000 * hit / total : 0 }'
}

shot() { sleep "$2"; xwd -id "$wid" -silent > "$1"; }

"$dayglobe" --data "$data" --scale 1 --snapshot end.png &
dg_pid=$!
wid=$(timeout 10 xdotool search --sync --name '^Dayglobe' | head -1) || { echo "window: no window appeared"; exit 1; }
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
title=$(xdotool getwindowname "$wid")
[ "$title" = "Dayglobe - Map 1" ] || fail "title is '$title'"

shot help.xwd 1
yellow=$(share help.xwd FFFF55)
blue=$(share help.xwd 0000AA)
[ "$yellow" -ge 20 ] && [ "$blue" -ge 500 ] || fail "help screen: $yellow/1000 yellow, $blue/1000 blue"

xdotool key space
shot map.xwd 1.5
ocean=$(share map.xwd 0000AA 5555FF)
land=$(share map.xwd 005500 00AA00 55FF55)
[ "$ocean" -ge 200 ] && [ "$land" -ge 50 ] || fail "map: $ocean/1000 ocean, $land/1000 land"

xdotool key p
shot prompt.xwd 0.7
prompt_yellow=$(share prompt.xwd FFFF55)
prompt_black=$(share prompt.xwd 000000)
[ "$prompt_yellow" -ge 1 ] && [ "$prompt_black" -ge 900 ] ||
  fail "parameter prompt: $prompt_yellow/1000 yellow text, $prompt_black/1000 black"
xdotool type --delay 20 "LINE30"
xdotool key Return
sleep 0.3
xdotool key Return
shot grid.xwd 1.5
ocean=$(share grid.xwd 0000AA 5555FF)
[ "$ocean" -ge 200 ] || fail "map after P: $ocean/1000 ocean"

# Z, then clicks over Europe (51N 10E): every click steps once to the next
# map that holds the point (world 1, north polar 2, Europe 4, Central
# Europe 11, British Isles 10, round again), a tap as quick as xdotool's as well as a 120 ms
# press; the title says how to use the tool.
xdotool key z
sleep 0.7
xdotool mousemove --window "$wid" 338 104
sleep 0.3
hint="Zoom: click or Ctrl = closer, right click or Alt = wider, Esc = done"
expected=(2 4 11 10 1 2 4 11 10 1 2 4)
for i in "${!expected[@]}"; do
  if ((i < 10)); then
    xdotool click 1
  else
    xdotool mousedown 1; sleep 0.12; xdotool mouseup 1
  fi
  sleep 0.4
  title=$(xdotool getwindowname "$wid")
  [ "$title" = "Dayglobe - Map ${expected[$i]} - $hint" ] || fail "click $((i + 1)) over Europe: '$title', not Map ${expected[$i]} with the hint"
done
xdotool key Escape
sleep 0.5

xdotool key Escape
code=0
for _ in $(seq 50); do kill -0 "$dg_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$dg_pid" 2>/dev/null; then
  fail "Escape did not end the program"
else
  wait "$dg_pid" || code=$?
  dg_pid=
  [ "$code" -eq 0 ] || fail "exit code $code after Escape"
fi
[ "$(identify -format %wx%h end.png 2>&1)" = 640x350 ] || fail "--snapshot: no picture after Escape: $(identify end.png 2>&1)"

# Closing the window ends the program as Escape does, the --snapshot picture
# written; on the help screen there is no picture, and a warning says so.
close_window() {
  python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
ev = Event()
ev.xclient.type = 33  # ClientMessage: the window manager's close request
ev.xclient.window = int(sys.argv[1])
ev.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
ev.xclient.format = 32
ev.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, int(sys.argv[1]), 0, 0, ctypes.byref(ev))
x.XFlush(d)
PY
}
for start in NOCOPY help; do
  rm -f closed.png
  params=NOCOPY
  [ "$start" = help ] && params=
  # shellcheck disable=SC2086
  "$dayglobe" --data "$data" --scale 1 --snapshot closed.png $params 2>closed.txt &
  dg_pid=$!
  wid=$(timeout 10 xdotool search --sync --name '^Dayglobe' | head -1) || { echo "window: no window to close"; exit 1; }
  # A request sent before the program reads its events may be lost: ask again.
  for _ in $(seq 50); do
    close_window "$wid"
    sleep 0.2
    kill -0 "$dg_pid" 2>/dev/null || break
  done
  if kill -0 "$dg_pid" 2>/dev/null; then
    fail "closing the window did not end the program ($start)"
    kill "$dg_pid"
  fi
  code=0
  wait "$dg_pid" || code=$?
  dg_pid=
  [ "$code" -eq 0 ] || fail "exit code $code after closing the window ($start)"
  if [ "$start" = help ]; then
    [ ! -e closed.png ] && grep -q "no picture" closed.txt || fail "closed on the help screen: $(cat closed.txt)"
  else
    [ "$(identify -format %wx%h closed.png 2>&1)" = 640x350 ] || fail "--snapshot: no picture after closing the window"
  fi
done

mkdir broken
head -c 5000 "$data/Map1.EGA" > broken/Map1.EGA
"$dayglobe" --data "$work/broken" --scale 1 NOCOPY 2>report.txt &
dg_pid=$!
wid=$(timeout 10 xdotool search --sync --name '^Dayglobe' | head -1) || { echo "window: no window for the broken map"; exit 1; }
shot report.xwd 1.5
kill -0 "$dg_pid" 2>/dev/null || fail "the window closed without waiting for a key"
report_yellow=$(share report.xwd FFFF55)
[ "$report_yellow" -ge 5 ] || fail "report on the window: $report_yellow/1000 yellow"
grep -q "Abnormal end to Dayglobe, Error 100, Disk read error" report.txt || fail "no report on standard error"
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
xdotool key a
for _ in $(seq 50); do kill -0 "$dg_pid" 2>/dev/null || break; sleep 0.1; done
code=0
if kill -0 "$dg_pid" 2>/dev/null; then
  fail "a key did not close the report"
else
  wait "$dg_pid" || code=$?
  dg_pid=
  [ "$code" -eq 100 ] || fail "exit code $code after the report"
fi
exit "$fails"
