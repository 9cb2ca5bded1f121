# What the end-to-end scripts share. Sourced after set -euo pipefail with the
# script's own arguments, <dayglobe> <data-dir>: dayglobe and data as
# absolute paths, and a scratch folder work made the current folder; at exit
# the programs the script started (dg_pid, win_pid, xvfb_pid, where set) are
# ended and work removed.
dayglobe=$(realpath "$1")
data=$(realpath "$2")
work=$(mktemp -d)
dg_pid=
win_pid=
xvfb_pid=
e2e_cleanup() {
  [ -n "$dg_pid" ] && kill "$dg_pid" 2>/dev/null
  [ -n "$win_pid" ] && kill "$win_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap e2e_cleanup EXIT
cd "$work"

# start_xvfb FIRST LAST SCREEN: an Xvfb with the screen SCREEN (WxHxDEPTH) on
# the first free display from :FIRST to :LAST (xvfb_pid), waited for and made
# DISPLAY.
start_xvfb() {
  local n display=
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=:$n; break; fi
  done
  Xvfb "$display" -screen 0 "$3" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
  export DISPLAY=$display
}
