#!/usr/bin/env bash
# The Debian package: cpack makes it from the build; it holds the program,
# its data, the man page, the desktop entry and the icons, declares its
# libraries, and the program unpacked from it runs from any folder.
# usage: package.sh <dayglobe> <data-dir>
set -euo pipefail
dayglobe=$(realpath "$1")
build=$(dirname "$dayglobe")
fail() { echo "FAIL: $*"; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "package: no $tool, skipped"; exit 0; }
done
if grep -q '^DG_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then echo "package: sanitizer build, skipped"; exit 0; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/dayglobe_*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
for f in ./usr/bin/dayglobe ./usr/share/dayglobe/Map1.EGA ./usr/share/dayglobe/Map1.vec ./usr/share/dayglobe/dgconfig.dat \
         ./usr/share/dayglobe/dayglobe.dat ./usr/share/dayglobe/14x9.fon ./usr/share/man/man1/dayglobe.1.gz \
         ./usr/lib/dayglobe/dayglobe-window.so ./usr/share/applications/dayglobe.desktop ./usr/share/icons/hicolor/48x48/apps/dayglobe.png \
         ./usr/share/icons/hicolor/256x256/apps/dayglobe.png ./usr/lib/dayglobe/dayglobe-x11.so \
         ./usr/lib/systemd/user/dayglobe-wallpaper.service ./usr/share/xscreensaver/config/dayglobe.xml; do
  grep -qx -- "$f" "$work/contents" || fail "package lacks $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 tzdata libsdl2-2.0-0 libchafa0; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

# Continuation lines of the description are wrapped text: one blank, then words
# (a line with more blanks in front is shown verbatim, unwrapped).
if dpkg-deb -f "$deb" Description | tail -n +2 | grep -q '^  '; then
  fail "description lines are indented as verbatim text: $(dpkg-deb -f "$deb" Description)"
fi

dpkg-deb -x "$deb" "$work/root"
grep -qx 'ExecStart=dayglobe --wallpaper' "$work/root/usr/lib/systemd/user/dayglobe-wallpaper.service" ||
  fail "the wallpaper unit does not start dayglobe --wallpaper"
grep -q '<command arg="--root"/>' "$work/root/usr/share/xscreensaver/config/dayglobe.xml" ||
  fail "the xscreensaver entry does not run --root"
grep -qx 'Icon=dayglobe' "$work/root/usr/share/applications/dayglobe.desktop" || fail "desktop entry names no icon"
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$work/root/usr/share/man/man1/dayglobe.1.gz" >"$work/man.txt" 2>/dev/null || fail "man page does not render"
  for section in SYNOPSIS OPTIONS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
    grep -q "^$section" "$work/man.txt" || fail "man page lacks $section"
  done
  grep -q -- '--frames' "$work/man.txt" || fail "man page lacks the options of --help"
  # The description is the include file's; the one-line summary of --help is not added after it.
  [[ $(sed -n '/^DESCRIPTION/,/^OPTIONS/p' "$work/man.txt" | grep -c 'shows') == 1 ]] \
    || fail "man page description says what Dayglobe shows twice"
fi
# Unpacked anywhere, the program finds its data beside itself.
mkdir "$work/elsewhere" && cd "$work/elsewhere"
env -u DAYGLOBE_DATA "$work/root/usr/bin/dayglobe" --version | grep -qx "data folder: $work/root/usr/share/dayglobe" \
  || fail "the packaged program does not find its data"
env -u DAYGLOBE_DATA "$work/root/usr/bin/dayglobe" --headless --at 2026-06-21T12:00:00 NOCOPY --snapshot x.png \
  >/dev/null || fail "the packaged program does not run"
[[ -s x.png ]] || fail "no snapshot from the packaged program"
echo "package: ok"
