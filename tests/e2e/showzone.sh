#!/usr/bin/env bash
# SHOWZONE end to end: zones from a dgconfig.dat in the current folder (which
# wins over the shipped one) and from the command line, then the listing.
# usage: showzone.sh <dayglobe> <data-dir>
set -euo pipefail
source "$(dirname "$0")/lib.sh" "$@"
printf 'zone cet cet 1\r\nZONE EST EST -5 EDT -4 89/4/2/7 89/10/29/6\r\n' > dgconfig.dat
"$dayglobe" --headless --data "$data" NOCOPY PCZONEEST \
  "ZONE/cet/MEZ/1/MESZ/2/89/3/26/1/0/0/89/9/24/1/0/0" SHOWZONE > out.txt
cat > expected.txt <<'END'
   0     GMT     GMT     GMT     0.000     0.000       0.000000       0.000000
   1     CET     MEZ    MESZ     1.000     2.000   16156.041667   16338.041667
   2     EST     EST     EDT    -5.000    -4.000   16163.291667   16373.250000
   3     EST     EST     EDT    -5.000    -4.000   16163.291667   16373.250000
   4     GMT     GMT     GMT     0.000     0.000       0.000000       0.000000
END
head -n 5 out.txt > got.txt
if ! diff -u expected.txt got.txt; then
  echo "showzone: listing differs"
  exit 1
fi

# Zone keys and names are file text: they leave as code page 437 symbols on
# standard output and in the log, and escaped in the warning, never as the
# terminal controls they would be.
printf 'ZONE E\x1b[2J \x1b]0;x 1\r\nTZONE T Eu\x1b]2;x\x07\r\n' > dgconfig.dat
"$dayglobe" --headless --data "$data" NOCOPY SHOWZONE --log run.log > out.txt 2> err.txt
for f in out.txt run.log err.txt; do
  if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$f"; then
    echo "showzone: a control byte reached $f"
    exit 1
  fi
  iconv -f UTF-8 -t UTF-8 "$f" > /dev/null || { echo "showzone: $f is no UTF-8"; exit 1; }
done
grep -q '^   1   E←\[2J   ←\]0;x  ' out.txt || { echo "showzone: the zone names' symbols are missing"; exit 1; }
grep -q '^console:    1   E←\[2J' run.log || { echo "showzone: the log lacks the zone names' symbols"; exit 1; }
grep -qF 'TZONE T: "Eu\x1b]2;x\x07" is no zone' err.txt || { echo "showzone: the warning does not escape"; cat err.txt; exit 1; }
echo "showzone: ok"
