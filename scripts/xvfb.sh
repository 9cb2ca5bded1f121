# start_xvfb FIRST LAST SCREEN: an Xvfb with the screen SCREEN (WxHxDEPTH) on
# the first free display from :FIRST to :LAST (its id in xvfb_pid, for the
# caller to end), waited for and made DISPLAY. Sourced by the end-to-end
# tests and the benchmarks that run under X.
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
