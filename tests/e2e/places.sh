#!/usr/bin/env bash
# Shipped places end to end: the world map with the shipped dayglobe.dat and
# dgconfig.dat draws the city labels, and each label's local time (written
# just after the first of its six reserved blanks) follows its tz zone across
# daylight saving in both hemispheres; the README's example of a home of
# one's own.
# usage: places.sh <dayglobe> <data-dir>
set -euo pipefail
dayglobe=$(realpath "$1")
data=$(realpath "$2")
readme=$(dirname "$(realpath "$0")")/../../README.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Prints "label|time" for every place label of a log.
label_times() {
  sed -n 's/^text \(-\{0,1\}[0-9]*\) \([0-9]*\) [0-9]* "\(.*\)"$/\1|\2|\3/p' "$1" | awk -F'|' '
    $3 ~ /      $/ { name[$1 + 8 * length($3) - 40 "," $2] = $3 }
    $3 ~ /^[0-9][0-9]:[0-9][0-9]$/ { time[$1 "," $2] = $3 }
    END { for (k in name) { s = name[k]; sub(/ +$/, "", s); print s "|" time[k] } }
  '
}

fails=0
# A time on the full hour may show as the minute before (the calendar
# arithmetic rounds towards zero), so both are accepted.
check() {
  local log=$1 city=$2 want=$3 alt=$4 got
  got=$(label_times "$log" | awk -F'|' -v c="$city" '$1 == c { print $2 }')
  if [ "$got" != "$want" ] && [ "$got" != "$alt" ]; then
    echo "places: $city at $log shows '$got', expected $want"
    fails=1
  fi
}

"$dayglobe" --headless --data "$data" NOCOPY CITY MARK --at 2025-01-15T12:00:00 --log winter.log > /dev/null
"$dayglobe" --headless --data "$data" NOCOPY CITY MARK --at 2025-07-15T12:00:00 --log summer.log > /dev/null
# Adelaide (half an hour off, daylight time in the southern summer) is on the Oceania map.
"$dayglobe" --headless --data "$data" NOCOPY CITY MARK MAP9 --at 2025-01-15T12:00:00 --log winter9.log > /dev/null
"$dayglobe" --headless --data "$data" NOCOPY CITY MARK MAP9 --at 2025-07-15T12:00:00 --log summer9.log > /dev/null

count=$(label_times winter.log | wc -l)
if [ "$count" -lt 45 ]; then
  echo "places: only $count place labels drawn"
  fails=1
fi

check winter.log Greenwich 12:00 11:59
check winter.log "New York" 07:00 06:59
check winter.log Sydney 23:00 22:59
check winter.log "New Delhi" 17:30 17:29
check winter.log Santiago 09:00 08:59
check winter9.log Adelaide 22:30 22:29
check summer9.log Adelaide 21:30 21:29
check summer.log Greenwich 13:00 12:59
check summer.log "New York" 08:00 07:59
check summer.log Sydney 22:00 21:59
check summer.log Santiago 08:00 07:59
check summer.log "Los Angeles" 05:00 04:59

# Every shipped place file draws all of its places.
for f in "$data"/dgl*.dat; do
  n=${f##*/dgl}; n=${n%.dat}
  "$dayglobe" --headless --data "$data" NOCOPY CITY MARK "MAP$n" --at 2025-03-01T00:00:00 --log "map$n.log" > /dev/null
  want=$(($(wc -l < "$f") - 1))
  got=$(label_times "map$n.log" | wc -l)
  if [ "$got" -ne "$want" ]; then
    echo "places: map $n draws $got of its $want places"
    fails=1
  fi
done

# No place is shipped twice under two names: a file never holds two places
# at the same coordinates.
for f in "$data"/dayglobe.dat "$data"/dgl*.dat; do
  twice=$(awk 'NR > 1 { n[$1 " " $2]++ } END { for (k in n) if (n[k] > 1) print k }' "$f")
  if [ -n "$twice" ]; then
    echo "places: ${f##*/} has more than one place at $(echo $twice | tr '\n' ' ')"
    fails=1
  fi
done

# The README's example of a home of one's own runs as written: Vienna's
# sunrise and sunset in the legend, in Vienna's summer time.
sed -n '/^    data=\$(dayglobe --version/,/^    grep rise\/set/p' "$readme" > example.sh
mkdir -p home/bin there && ln -s "$dayglobe" home/bin/dayglobe
got=$(cd there && env -u XDG_CONFIG_HOME HOME="$work/home" PATH="$work/home/bin:$PATH" DAYGLOBE_DATA="$data" \
  bash -e "$work/example.sh" 2>&1) || true
if [[ $(wc -l < example.sh) -lt 6 || $got != *'" Vienna Sun rise/set=04:54/20:59 '* ]]; then
  echo "places: the README's Vienna example gives: $got"
  fails=1
fi

[ "$fails" -eq 0 ] && echo "places: ok"
exit "$fails"
