#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# As root it runs apt-get; otherwise it prints the apt-get line and stops.
set -euo pipefail

DG_PACKAGES=(
  build-essential cmake pkg-config          # compiler and build
  libgtest-dev libgmock-dev libbenchmark-dev  # tests and benchmarks
  libpng-dev libgif-dev libsdl2-dev         # snapshots, time-lapse GIFs, window frontend
  libchafa-dev                              # terminal frontend
  tzdata                                    # tz-database zones (zoneinfo files)
  liberfa-dev                               # the accurate sun (IAU SOFA routines)
  python3-ephem                             # independent ephemeris for bench/sun_accuracy.py
  nlohmann-json3-dev libshp-dev             # the map maker
  help2man dpkg-dev file                    # the man page, the Debian package
  libcairo2-dev fonts-dejavu-core           # pictures at any size (--size): cairo, FreeType, the font
  clang libclang-rt-14-dev                  # fuzz targets
  libx11-dev libxrandr-dev                  # the X11 root window, screen size and --window-id (module)
  xvfb xdotool x11-apps x11-utils imagemagick tmux    # window, terminal and wallpaper end-to-end tests
)

missing=()
for p in "${DG_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

((${#missing[@]})) || exit 0
if [[ $(id -u) -eq 0 ]]; then
  export DEBIAN_FRONTEND=noninteractive
  echo "setup: installing ${#missing[@]} Debian packages: ${missing[*]}"
  apt-get update -qq
  # Say what apt will do before it does it: the packages the missing ones pull
  # in, and the installed packages that must be upgraded for them (apt-get
  # install upgrades nothing else; the system is never upgraded as a whole).
  plan=$(apt-get install -s --no-install-recommends "${missing[@]}")
  pulled=$(awk '$1 == "Inst" && $3 !~ /^\[/ {print $2}' <<<"$plan" | grep -vxF -f <(printf '%s\n' "${missing[@]}") || true)
  upgraded=$(awk '$1 == "Inst" && $3 ~ /^\[/ {print $2}' <<<"$plan")
  [[ -z $pulled ]] || echo "setup: with the packages they need:" $pulled
  [[ -z $upgraded ]] || echo "setup: upgrading for them:" $upgraded
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: missing Debian packages; as root run:"
  echo "  apt-get install -y --no-install-recommends ${missing[*]}"
  exit 1
fi
