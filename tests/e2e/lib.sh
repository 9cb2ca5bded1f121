# What the end-to-end scripts share. Sourced after set -euo pipefail with the
# script's own arguments, <dayglobe> <data-dir>: dayglobe and data as
# absolute paths, and a scratch folder work made the current folder; at exit
# the programs the script started (dg_pid, win_pid, xvfb_pid, where set) are
# ended and work removed; start_xvfb starts an X server (scripts/xvfb.sh).
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"  # start_xvfb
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

# end_run LABEL: ends the run in dg_pid with SIGTERM; the script's fail is
# called (with LABEL) unless it exits 0.
end_run() {
  kill -TERM "$dg_pid"
  local code=0
  wait "$dg_pid" || code=$?
  dg_pid=
  [ "$code" = 0 ] || fail "$1: exit code $code at SIGTERM"
}
