#!/usr/bin/env bash
# Background runs end to end: --every writes at the aligned instants of the
# clock and ends with exit 0 at SIGTERM; --wallpaper sets GNOME, Cinnamon,
# MATE, KDE and sway through stand-in programs on PATH that record their
# arguments (two names in turn, file:// URIs, the old swaybg ended), a
# missing or failing setter is said and the run goes on, --wallpaper-command
# runs its program without a shell, one run per session; under Xvfb with no
# desktop the root window's pixmap is set (xprop and a screenshot), and the
# one it replaces freed.
# Each run starts two seconds before a deadline (--at), so its second
# picture comes two seconds after the first.
# usage: wallpaper.sh <dayglobe> <data-dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$(dirname "$0")/lib.sh" "$@"
fails=0
fail() { echo "wallpaper: $*"; fails=1; }

# Stand-in setters: each records its arguments, one line a call, "|" between.
mkdir bin
for tool in gsettings plasma-apply-wallpaperimage setter; do
  printf '#!/bin/sh\n(IFS="|"; echo "%s|$*") >> "$RECORD"\nexit "${SETTER_EXIT:-0}"\n' "$tool" >"bin/$tool"
done
cat >bin/swaybg <<'EOF'
#!/bin/sh
(IFS="|"; echo "swaybg|$$|$*") >> "$RECORD"
trap 'echo "ended|$$" >> "$RECORD"; exit 0' TERM
while :; do sleep 0.05; done
EOF
chmod +x bin/*
export RECORD=$work/record.txt
# The cache folder's name holds a blank, so the URIs must escape it.
export XDG_CACHE_HOME="$work/cache home" XDG_RUNTIME_DIR=$work
export DAYGLOBE_DATA=$data
cache="$XDG_CACHE_HOME/dayglobe"
unset DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XSCREENSAVER_WINDOW

# Waits (at most 8 s) until the record has n lines.
await_lines() {
  for _ in $(seq 160); do
    [ -f "$RECORD" ] && [ "$(wc -l <"$RECORD")" -ge "$1" ] && return 0
    sleep 0.05
  done
  return 1
}
# Starts a wallpaper run two seconds before a deadline with PATH on the stand-ins.
start_wallpaper() {
  rm -f "$RECORD"
  PATH=$work/bin:$PATH "$dayglobe" --wallpaper --every 10s --at 2026-06-01T11:59:58 NOCOPY "$@" 2>err.txt &
  dg_pid=$!
}

# --every: the first picture at once, then at the multiples of 10 s.
"$dayglobe" --every 10s --at 2026-06-01T11:59:58 --snapshot every.png --log every.log NOCOPY &
dg_pid=$!
for _ in $(seq 120); do grep -q '12:00:00 UTC' every.log 2>/dev/null && break; sleep 0.05; done
end_run "--every"
grep -o '26/06/01 [0-9:]* UTC' every.log | uniq >instants.txt
[ "$(tr '\n' ' ' <instants.txt)" = "26/06/01 11:59:58 UTC 26/06/01 12:00:00 UTC " ] ||
  fail "--every pictures at $(tr '\n' ' ' <instants.txt)"
[[ $(od -An -tu1 -j16 -N8 every.png | tr -s ' ') == " 0 0 2 128 0 0 1 94" ]] || fail "--every wrote no 640x350 PNG"

# GNOME (and Unity, Budgie): both keys, file:// URIs, two names in turn, the
# older deleted once the newer is set.
uri="file://$(printf '%s' "$cache" | sed 's/ /%20/g')"
for desktop in ubuntu:GNOME Unity Budgie:GNOME; do
  XDG_CURRENT_DESKTOP=$desktop start_wallpaper
  await_lines 4 || fail "$desktop: the background was not set twice"
  end_run "$desktop"
  expected="gsettings|set|org.gnome.desktop.background|picture-uri|$uri/wallpaper-X.png
gsettings|set|org.gnome.desktop.background|picture-uri-dark|$uri/wallpaper-X.png
gsettings|set|org.gnome.desktop.background|picture-uri|$uri/wallpaper-Y.png
gsettings|set|org.gnome.desktop.background|picture-uri-dark|$uri/wallpaper-Y.png"
  got=$(sed 's/wallpaper-a/wallpaper-X/; s/wallpaper-b/wallpaper-Y/' "$RECORD")
  flipped=$(sed 's/wallpaper-a/wallpaper-Y/; s/wallpaper-b/wallpaper-X/' "$RECORD")
  [ "$got" = "$expected" ] || [ "$flipped" = "$expected" ] || fail "$desktop: gsettings got $(cat "$RECORD")"
  [ "$(ls "$cache" | tr '\n' ' ')" = "$(basename "$(tail -1 "$RECORD" | cut -d'|' -f5)") " ] ||
    fail "$desktop: the cache holds $(ls "$cache" | tr '\n' ' ')"
done
# A new run starts with the name the desktop does not show.
shown=$(ls "$cache")
XDG_CURRENT_DESKTOP=GNOME start_wallpaper
await_lines 2 || fail "GNOME again: not set"
end_run "GNOME again"
grep -q "$shown" <(head -1 "$RECORD") && fail "a new run set the name the desktop already shows ($shown)"

# Cinnamon, MATE and KDE: their own keys and programs, the same alternation.
XDG_CURRENT_DESKTOP=X-Cinnamon start_wallpaper
await_lines 1 || fail "Cinnamon: not set"
end_run Cinnamon
grep -q "^gsettings|set|org.cinnamon.desktop.background|picture-uri|$uri/wallpaper-[ab].png$" "$RECORD" ||
  fail "Cinnamon: $(cat "$RECORD")"
XDG_CURRENT_DESKTOP=MATE start_wallpaper
await_lines 1 || fail "MATE: not set"
end_run MATE
grep -q "^gsettings|set|org.mate.background|picture-filename|$cache/wallpaper-[ab].png$" "$RECORD" ||
  fail "MATE: $(cat "$RECORD")"
XDG_CURRENT_DESKTOP=KDE start_wallpaper
await_lines 2 || fail "KDE: not set twice"
end_run KDE
[ "$(cut -d'|' -f1 "$RECORD" | sort -u)" = plasma-apply-wallpaperimage ] || fail "KDE: $(cat "$RECORD")"
[ "$(cut -d'|' -f2 "$RECORD" | sort -u | wc -l)" = 2 ] || fail "KDE: not two names in turn: $(cat "$RECORD")"

# sway: a new swaybg, then the old one ended (after the new one started);
# the last one ends with the run.
WAYLAND_DISPLAY=wayland-1 XDG_CURRENT_DESKTOP=sway start_wallpaper
await_lines 3 || fail "sway: no second swaybg"
end_run sway
await_lines 4 || true
first=$(sed -n 1p "$RECORD" | cut -d'|' -f2)
second=$(sed -n 2p "$RECORD" | cut -d'|' -f2)
[ "$(sed -n 1p "$RECORD" | cut -d'|' -f3-)" = "-i|$cache/wallpaper-b.png|-m|fill" ] ||
  [ "$(sed -n 1p "$RECORD" | cut -d'|' -f3-)" = "-i|$cache/wallpaper-a.png|-m|fill" ] || fail "sway: $(sed -n 1p "$RECORD")"
[ "$(sed -n 3p "$RECORD")" = "ended|$first" ] || fail "sway: the old swaybg was not ended after the new one started: $(cat "$RECORD")"
[ "$(sed -n 4p "$RECORD")" = "ended|$second" ] || fail "sway: the last swaybg outlived the run: $(cat "$RECORD")"

# A setter that is missing or fails: said (naming it and what to install),
# the picture still written, the run goes on.
rm -f "$cache"/*
mkdir empty
XDG_CURRENT_DESKTOP=GNOME PATH=$work/empty "$dayglobe" --wallpaper --every 10s --at 2026-06-01T11:59:58 NOCOPY 2>err.txt &
dg_pid=$!
sleep 2.6
end_run "missing gsettings"
grep -q "gsettings is not installed (Debian: apt install libglib2.0-bin)" err.txt || fail "missing gsettings: $(cat err.txt)"
[ "$(grep -c "cannot set" err.txt)" = 1 ] || fail "missing gsettings said more than once: $(cat err.txt)"
grep -q "the screen's size is not known here: the pictures are 1920x1080; give --size WxH" err.txt ||
  fail "no hint at --size without a display: $(cat err.txt)"
[ -n "$(ls "$cache")" ] || fail "missing gsettings: no picture written"
XDG_CURRENT_DESKTOP=GNOME SETTER_EXIT=3 start_wallpaper
await_lines 2 || fail "failing gsettings: not tried"
end_run "failing gsettings"
grep -q "cannot set the GNOME background: gsettings ended with exit code 3" err.txt || fail "failing gsettings: $(cat err.txt)"

# --wallpaper-command: the program with the path as its one argument; a
# command line with shell syntax is one program name, never run by a shell.
start_wallpaper --wallpaper-command "$work/bin/setter"
await_lines 2 || fail "--wallpaper-command: not run twice"
end_run "--wallpaper-command"
[ "$(sort -u "$RECORD")" = "setter|$cache/wallpaper.png" ] || fail "--wallpaper-command: $(cat "$RECORD")"
start_wallpaper --wallpaper-command "touch $work/pwned; setter"
sleep 0.5
end_run "--wallpaper-command with shell syntax"
[ -e pwned ] && fail "--wallpaper-command went through a shell"
grep -q "touch $work/pwned; setter is not found" err.txt || fail "--wallpaper-command not found: $(cat err.txt)"

# --size says the pictures' size instead of the screen's.
XDG_CURRENT_DESKTOP=KDE start_wallpaper --size 320x200
await_lines 1 || fail "KDE at --size: not set"
end_run "KDE at --size"
[[ $(od -An -tu1 -j16 -N8 "$(cut -d'|' -f2 "$RECORD" | head -1)" | tr -s ' ') == " 0 0 1 64 0 0 0 200" ]] ||
  fail "--wallpaper --size 320x200: the picture is not 320x200"
grep -q "screen's size is not known" err.txt && fail "--size given, yet the hint at it"

# One run per session; none at all where nothing can be set.
XDG_CURRENT_DESKTOP=GNOME start_wallpaper
sleep 0.5
if PATH=$work/bin:$PATH XDG_CURRENT_DESKTOP=GNOME "$dayglobe" --wallpaper 2>second.txt; then fail "a second run started"; fi
grep -q "another dayglobe --wallpaper runs in this session (PID $dg_pid)" second.txt || fail "second run: $(cat second.txt)"
end_run "the first of two"
if "$dayglobe" --wallpaper 2>none.txt; then fail "ran with nothing to set"; fi
grep -q "finds no desktop" none.txt || fail "nothing to set: $(cat none.txt)"

# Plain X11 under Xvfb: the root window's pixmap, in both properties, the
# map on the root window; the replaced pixmap is freed.
if command -v Xvfb >/dev/null && command -v xprop >/dev/null && command -v xwd >/dev/null; then
  display=
  for n in $(seq 140 169); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=:$n; break; fi
  done
  # -noreset: the server keeps the retained pixmap when its last client leaves.
  Xvfb "$display" -screen 0 800x600x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do xprop -display "$display" -root >/dev/null 2>&1 && break; sleep 0.1; done
  export DISPLAY=$display
  # A reader polls the picture meanwhile: it never sees a broken one.
  python3 "$here/poll_png.py" "$cache/wallpaper.png" 3.5 >poll.txt &
  poll_pid=$!
  "$dayglobe" --wallpaper --every 10s --at 2026-06-01T11:59:58 NOCOPY 2>err.txt &
  dg_pid=$!
  pixmap() { xprop -root "$1" 2>/dev/null | sed -n 's/.*# //p'; }
  for _ in $(seq 60); do [ -n "$(pixmap _XROOTPMAP_ID)" ] && break; sleep 0.05; done
  first=$(pixmap _XROOTPMAP_ID)
  [ -n "$first" ] && [ "$first" = "$(pixmap ESETROOT_PMAP_ID)" ] || fail "X11: root pixmap properties '$first'"
  xwd -root -silent >root.xwd
  for _ in $(seq 80); do [ "$(pixmap _XROOTPMAP_ID)" != "$first" ] && break; sleep 0.05; done
  second=$(pixmap _XROOTPMAP_ID)
  end_run X11
  wait "$poll_pid"
  read -r broken whole <poll.txt
  [ "$broken" = 0 ] && [ "$whole" -gt 0 ] || fail "X11: a reader polling the picture saw $broken broken reads ($whole whole)"
  [ "$second" != "$first" ] && [ "$second" = "$(pixmap ESETROOT_PMAP_ID)" ] || fail "X11: the second picture's pixmap '$second'"
  grep -q "^dayglobe:" err.txt && fail "X11: $(cat err.txt)"
  # Ocean blue and land green cover a good part of the root.
  share=$(convert xwd:root.xwd -format %c histogram:info:- | awk '
    { n = $1; sub(":", "", n); total += n; if ($0 ~ /#(0000AA|5555FF|00AA00|55FF55)/) hit += n }
    END { printf "%d", 100 * hit / total }')
  [ "$share" -ge 25 ] || fail "X11: the root window shows no map ($share % ocean and land)"
  # The pictures are drawn at the root window's size.
  [[ $(od -An -tu1 -j16 -N8 "$cache/wallpaper.png" | tr -s ' ') == " 0 0 3 32 0 0 2 88" ]] ||
    fail "X11: the picture is not 800x600"
  # The replaced pixmap is gone from the server, the shown one stays.
  if command -v cc >/dev/null; then
    printf '%s\n' '#include <X11/Xlib.h>' '#include <stdlib.h>' \
      'static int bad; static int note(Display* d, XErrorEvent* e) { bad = 1; return 0; }' \
      'int main(int c, char** v) { Display* d = XOpenDisplay(0); Window r; int x, y; unsigned w, h, b, dp;' \
      '  XSetErrorHandler(note); XGetGeometry(d, strtoul(v[1], 0, 0), &r, &x, &y, &w, &h, &b, &dp); XSync(d, 0);' \
      '  return bad; }' >alive.c
    cc -o alive alive.c -lX11
    ./alive "$second" || fail "X11: the shown pixmap was freed"
    ./alive "$first" && fail "X11: the replaced pixmap $first was not freed"
  fi
else
  echo "wallpaper: Xvfb, xprop or xwd missing: the X11 root window part skipped"
fi

exit "$fails"
