#!/usr/bin/env bash
# Data files in the current folder that are not what they seem (a named
# pipe, a link to a device, a huge sparse file) are taken as missing: the
# shipped file serves instead, so the picture is that of a run without
# them, and one warning names each and says why, though the file is looked
# up again at every full redraw.
# usage: data_files.sh <dayglobe> <data-dir>
set -euo pipefail
source "$(dirname "$0")/lib.sh" "$@"
fail() { echo "data_files: $*"; exit 1; }
run() {  # run <picture>: two full redraws (the start and a keyword typed)
  "$dayglobe" --headless --data "$data" --at 1989-02-18T12:30:00 NOCOPY CITY \
    --keys 'pLINE30{enter}{pass}' --snapshot "$1" >/dev/null 2>err.txt
}
run plain.png
[[ -s err.txt ]] && fail "a plain run warns: $(cat err.txt)"
# name | how it is made | the reason said
cases=(
  "Map1.EGA|mkfifo Map1.EGA|it is a named pipe, not a regular file"
  "Map1.EGA|ln -s /dev/zero Map1.EGA|it is a device, not a regular file"
  "Map1.EGA|truncate -s 3G Map1.EGA|it is larger than 64 MB"
  "dayglobe.dat|truncate -s 3G dayglobe.dat|it is larger than 64 MB"
  "dgconfig.dat|mkfifo dgconfig.dat|it is a named pipe, not a regular file"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name make why <<<"$c"
  $make
  run case.png || fail "$make: the run failed"
  cmp -s plain.png case.png || fail "$make: the picture is not the shipped files' one"
  expected="dayglobe: ignoring ./$name: $why"
  [[ $(cat err.txt) == "$expected" ]] || fail "$make: said \"$(cat err.txt)\", not \"$expected\""
  rm -f "$name"
done
echo "data_files: ok"
