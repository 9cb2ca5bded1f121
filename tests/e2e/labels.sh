#!/usr/bin/env bash
# Shipped place labels end to end: on every shipped map, every place label
# shows its own tz location's local time (Python's zoneinfo) at two instants
# of the past given as --at, and after T to 1989 from a later clock.
# usage: labels.sh <dayglobe> <data-dir>
set -euo pipefail
here=$(dirname "$(realpath "$0")")
python3 "$here/../../tools/places/check_labels.py" --program "$1" --data "$2" --quiet
echo "labels: ok"
