#!/usr/bin/env python3
# Label checker: runs the program headless on every shipped map, compares each place label's
# local time with the tz database's local time of that place's own tz location, and measures
# the gaps between the labels.
"""Checks the local times of the shipped place labels against Python's zoneinfo, and the room
between them.

Each map is run with --log at the given instants (as --at, and also typed with T from a
later clock); every label's "hh:mm" is compared with the local time of the tz location the
place maker took the place from (cities.txt or the zone tables), not with the zone key the
place file names, so a key shared by two locations that disagree shows up as a wrong label.
Prints one line per wrong label and a count per run. Then each map is run once more at the
default keywords and the closest two labels' gap is measured from the transcript (the larger
of the blank pixels across and down, as the place maker keeps them); a map whose labels come
nearer than one glyph counts as wrong. Exits 1 when any label is wrong.
"""

import argparse
import datetime
import glob
import os
import re
import subprocess
import sys
import tempfile
import zoneinfo

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_places  # noqa: E402

TEXT_LINE = re.compile(r'text (\d+) (\d+) (\d+) "(.*)"$')
TIME_TEXT = re.compile(r"\d\d:\d\d( .*)?$")
DEFAULT_INSTANTS = ["1989-07-01T12:00:30", "1995-01-10T18:00:30"]
LATER_CLOCK = "2026-03-01T12:00:00"


def place_locations():
    """Label -> tz location of every place the maker may write."""
    here = os.path.dirname(os.path.abspath(__file__))
    locations = make_places.read_zone_tables()
    cities = make_places.read_cities(os.path.join(here, "cities.txt"), locations)
    labels = {}
    for c in cities + make_places.extra_candidates(locations, cities):
        labels.setdefault(c["label"], c["zone"])
    return labels


def map_numbers(data):
    numbers = []
    for path in glob.glob(os.path.join(data, "[Mm][Aa][Pp]*.[Ee][Gg][Aa]")):
        numbers.append(int(re.search(r"(\d+)", os.path.basename(path))[1]))
    return sorted(numbers)


def labels_of_last_redraw(log_path):
    """(name, "hh:mm") of every place time drawn after the last full redraw."""
    names, times = [], []
    with open(log_path, encoding="latin-1") as f:
        for line in f:
            m = TEXT_LINE.match(line.rstrip("\n"))
            if not m:
                continue
            x, y, text = int(m[1]), int(m[2]), m[4]
            if TIME_TEXT.match(text):
                times.append((x, y, text[:5]))
            elif text.endswith(" ") and text.strip():
                if times:   # a new redraw: the labels drawn before it are gone
                    names, times = [], []
                names.append((x, y, text.strip()))
    result = []
    for x, y, shown in times:
        row = [n for n in names if n[1] == y and n[0] <= x]
        if row:
            result.append((max(row)[2], shown))
    return result


PLACE_COLOURS = (5, 7)   # the colour indices place labels are drawn in (aux text, frame)
GAP_INSTANT = "2026-03-20T12:00:30"


def label_boxes_of_last_redraw(log_path):
    """(name, box) of every place label of the last full redraw, the box as the place maker
    gives it: (position, x, y, width), the width that of the name with its reserved time."""
    labels = []
    with open(log_path, encoding="latin-1") as f:
        for line in f:
            m = TEXT_LINE.match(line.rstrip("\n"))
            if not m or int(m[3]) not in PLACE_COLOURS:
                continue
            x, y, text = int(m[1]), int(m[2]), m[4]
            if TIME_TEXT.match(text):
                continue
            if labels and (x, y) == labels[0][1][1:3]:   # the first label again: a new redraw
                labels = []
            labels.append((text.strip(), (None, x, y, 8 * len(text))))
    return labels


def closest_gap(labels):
    """(gap, name, name) of the two labels nearest each other, or None with fewer than two."""
    best = None
    for i, (a, p) in enumerate(labels):
        for b, q in labels[i + 1:]:
            gap = make_places.label_gap(p, q)
            if best is None or gap < best[0]:
                best = (gap, a, b)
    return best


def check_gaps(program, data, quiet):
    """Maps whose closest two labels are nearer than one glyph at the default keywords."""
    crowded = 0
    with tempfile.TemporaryDirectory() as tmp:
        log_path = os.path.join(tmp, "run.log")
        for number in map_numbers(data):
            run_map(program, data, number, GAP_INSTANT, "", log_path)
            labels = label_boxes_of_last_redraw(log_path)
            best = closest_gap(labels)
            if best is None:
                continue
            gap, a, b = best
            if gap < make_places.GAP:
                crowded += 1
            if not quiet or gap < make_places.GAP:
                print(f"  map {number}: {len(labels)} labels, closest gap {gap} px ({a} / {b})")
    print(f"label gaps: {crowded} maps with labels nearer than {make_places.GAP} px")
    return crowded


def run_map(program, data, number, at, keys, log_path):
    cmd = [program, "--headless", "--data", data, "--at", at, "--log", log_path]
    if keys:
        cmd += ["--keys", keys]
    cmd += ["NOCOPY", f"MAP{number}"]
    env = dict(os.environ, TZ="UTC")
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, env=env, cwd=os.path.dirname(log_path))


def check(program, data, instant, typed, locations, quiet):
    """Wrong labels over every map at instant (typed with T from LATER_CLOCK when typed)."""
    ut = datetime.datetime.fromisoformat(instant).replace(tzinfo=datetime.timezone.utc)
    wrong = total = 0
    with tempfile.TemporaryDirectory() as tmp:
        log_path = os.path.join(tmp, "run.log")
        for number in map_numbers(data):
            if typed:
                keys = "T{} {} {} {} {} {}\\n".format(ut.year, ut.month, ut.day, ut.hour, ut.minute, ut.second)
                run_map(program, data, number, LATER_CLOCK, keys, log_path)
            else:
                run_map(program, data, number, instant, "", log_path)
            for name, shown in labels_of_last_redraw(log_path):
                total += 1
                zone = locations.get(name)
                want = ut.astimezone(zoneinfo.ZoneInfo(zone)).strftime("%H:%M") if zone else "?"
                if shown != want:
                    wrong += 1
                    if not quiet:
                        print(f"  map {number}: {name} ({zone}) shows {shown}, expected {want}")
    how = f"T from {LATER_CLOCK}" if typed else "--at"
    print(f"{instant} ({how}): {wrong} of {total} labels wrong")
    return wrong


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.join(here, "..", "..")
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(root, "build", "dayglobe"))
    parser.add_argument("--data", default=os.path.join(root, "data"))
    parser.add_argument("--quiet", action="store_true", help="counts only")
    parser.add_argument("instants", nargs="*", default=DEFAULT_INSTANTS)
    args = parser.parse_args()
    program, data = os.path.abspath(args.program), os.path.abspath(args.data)
    locations = place_locations()
    wrong = 0
    for instant in args.instants:
        wrong += check(program, data, instant, False, locations, args.quiet)
    wrong += check(program, data, args.instants[0], True, locations, args.quiet)
    wrong += check_gaps(program, data, args.quiet)
    sys.exit(1 if wrong else 0)


if __name__ == "__main__":
    main()
