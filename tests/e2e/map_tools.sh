#!/usr/bin/env bash
# Zoom and distance tools end to end on the shipped maps: Z with a click over
# Europe steps world -> north polar -> Europe -> Central Europe with Ctrl and
# back with Alt (the map labels of SHOWMN show each map loaded); D with two
# clicks reads a distance that matches an independent great-circle sum.
# usage: map_tools.sh <dayglobe> <data-dir>
set -euo pipefail
source "$(dirname "$0")/lib.sh" "$@"

fails=0

# Zoom: the click picks 51N 10E off the world map (338, 76); the north polar
# map holds the whole northern hemisphere and sorts before Europe.
"$dayglobe" --headless --data "$data" --at 2025-03-20T12:00:00 --log zoom.log NOCOPY SHOWMN \
  --keys 'Z{mouse 338 76 1}{mouse 338 76 0}{ctrl}{ctrl}{ctrl}{ctrl}{alt}{alt}{alt}{alt}{alt}{alt}{esc}' > /dev/null
maps=$(sed -n 's/^text [0-9]* 1 15 "\([0-9]*\) .*"$/\1/p' zoom.log | tr '\n' ' ')
want="1 1 2 4 11 4 2 1 1 "
if [ "$maps" != "$want" ]; then
  echo "map_tools: zoom loaded maps '$maps', expected '$want'"
  fails=1
fi
for label in '"4 Europe"' '"11 Central Europe"' '"2 North Polar"'; do
  grep -q "^text [0-9]* 1 15 $label\$" zoom.log || { echo "map_tools: no label $label"; fails=1; }
done

# Distance: point 1 by a left click at (330, 80), point 2 by a right click at
# (560, 100), then the pointer rests there until the readouts are written.
# A pointer read takes two script items (the mouse poll and the key poll), so
# each press is followed by its release to be seen as one click.
rest=''
for _ in 1 2 3 4 5 6 7 8; do rest+='{mouse 560 100 0}'; done
"$dayglobe" --headless --data "$data" --at 2025-03-20T12:00:00 --log measure.log NOCOPY \
  --keys "D{mouse 330 80 1}{mouse 330 80 0}{mouse 560 100 2}{mouse 560 100 0}$rest{esc}" > /dev/null
km=$(sed -n 's/^text 12 321 11 "1-n: *\([0-9.]*\) km\/"$/\1/p' measure.log | tail -n 1)
miles=$(grep -A1 '^text 12 321 11 "1-n:' measure.log | sed -n 's/^text [0-9]* 321 11 " *\([0-9.]*\) mi"$/\1/p' | tail -n 1)
if [ -z "$km" ] || [ -z "$miles" ]; then
  echo "map_tools: no distance readout for points 1 and 2"
  fails=1
else
  # World map: 640 pixels for 360 degrees, 350 rows for 180 degrees.
  awk -v km="$km" -v mi="$miles" 'BEGIN {
    r = atan2(0, -1) / 180
    lat1 = (90 - 80 * 180 / 350) * r;  lon1 = (-180 + 330 * 360 / 640) * r
    lat2 = (90 - 100 * 180 / 350) * r; lon2 = (-180 + 560 * 360 / 640) * r
    a = sin((lat2 - lat1) / 2) ^ 2 + cos(lat1) * cos(lat2) * sin((lon2 - lon1) / 2) ^ 2
    theta = 2 * atan2(sqrt(a), sqrt(1 - a))
    dk = km - 6366 * theta; dm = mi - 3956 * theta
    if (dk < -0.1 || dk > 0.1 || dm < -0.1 || dm > 0.1) {
      printf "map_tools: distance %s km / %s mi, expected %.2f km / %.2f mi\n", km, mi, 6366 * theta, 3956 * theta
      exit 1
    }
  }' || fails=1
fi

exit $fails
