#!/usr/bin/env python3
# Place-file maker: builds data/dayglobe.dat, data/dgl<N>.dat and data/dgconfig.dat from
# tzdata's zone tables and tools/places/cities.txt, keeping only places whose labels fit.
"""Builds the shipped place files.

Coordinates come from tzdata's zone1970.tab and zone.tab (public domain), or from cities.txt
for the few places that are not tz locations. Each place shows its local time through a TZONE
zone of its own tz location, one key per location, so every label follows its own location's
rules on every date. For every
map in the data folder the placement of the program (right, left, below, above; no label may
touch another or leave the map area above the full legend) is run on the candidates in order,
keeping one glyph of blank between any two labels, and only places that are drawn are written,
so every shipped place appears on its map where the file puts it.
"""

import argparse
import datetime
import glob
import math
import os
import re
import sys
import zoneinfo

ZONE_TABLES = ["/usr/share/zoneinfo/zone1970.tab", "/usr/share/zoneinfo/zone.tab"]
MAX_ZONES = 512           # zoneTable entries 1..512 of the program
LOCAL_KEY = "LOCAL"       # the user's own zone, named in the header of every place file
MAX_X, MAX_Y = 639, 349
MAP_AREA_BOTTOM = 321     # legend FULL, the default
LABEL_HEIGHT = 8
TIME_SPACE = 6            # blanks reserved for " hh:mm"
MAX_LINE = 80
KEY_YEAR = 2025           # the year whose standard-time abbreviation may name a key
# Keyword lines of dgconfig.dat before the zones, in this order: settings the shipped
# configuration switches on.
CONFIG_KEYWORDS = ["CITY", "MARK", "PRECISE", "TWILIGHT", "MOON"]

# Label placement of the program: lx = x + 7a + (w div 2) b, ly = y + (h div 2) c + 3d + e.
PLACEMENTS = [(1, 0, -1, 0, 0), (-1, -2, -1, 0, 0), (0, -1, 0, 1, 1), (0, -1, 0, -1, -9)]
OPTION_CHOICE = {"R": 1, "L": 2, "B": 3, "A": 4}


def parse_iso6709(text):
    """+DDMM[SS]+DDDMM[SS] as (lat, lon) in degrees."""
    m = re.fullmatch(r"([+-]\d{2})(\d{2})(\d{2})?([+-]\d{3})(\d{2})(\d{2})?", text)
    if not m:
        raise ValueError(text)

    def deg(d, mi, s):
        sign = -1 if d[0] == "-" else 1
        return sign * (abs(int(d)) + int(mi) / 60 + (int(s) if s else 0) / 3600)

    return deg(m[1], m[2], m[3]), deg(m[4], m[5], m[6])


def read_zone_tables():
    locations = {}
    for path in ZONE_TABLES:
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.startswith("#") or not line.strip():
                    continue
                cols = line.rstrip("\n").split("\t")
                locations.setdefault(cols[2], parse_iso6709(cols[1]))
    return locations


def as_written(lat, lon):
    """Coordinates as the place file gives them (two decimals), so placement is judged on them."""
    return {"lat": float(f"{lat:.2f}"), "lon": float(f"{lon:.2f}")}


def read_cities(path, locations):
    cities = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            parts = [p.strip() for p in line.split(";")]
            label, zone = parts[0], parts[1]
            coords, options = None, ""
            for p in parts[2:]:
                if p.startswith("!"):
                    options = p
                elif p:
                    lat, lon = p.split()
                    coords = (float(lat), float(lon))
            if coords is None:
                coords = locations[zone]
            cities.append({"label": label, "zone": zone, **as_written(*coords),
                           "options": options})
    return cities


def extra_candidates(locations, cities):
    """Every other tz location, named after its last component; a location a
    city already stands on (under another name) is not offered again."""
    known_labels = {c["label"] for c in cities}
    known_points = {(c["lat"], c["lon"]) for c in cities}
    extra = []
    for zone, (lat, lon) in sorted(locations.items()):
        label = zone.rsplit("/", 1)[-1].replace("_", " ")
        point = as_written(lat, lon)
        if label in known_labels or (point["lat"], point["lon"]) in known_points or zone.startswith("Etc/"):
            continue
        extra.append({"label": label, "zone": zone, **point, "options": ""})
    return extra


# ----------------------------------------------------------------------------
# Zones: one TZONE key per tz location
# ----------------------------------------------------------------------------

class Zones:
    def __init__(self):
        self.key_of = {}       # tz location -> key, in the order keys were made
        self.keys = {LOCAL_KEY}
        self.used = set()      # locations of the places written

    def key_for(self, zone, may_add=True):
        """The key of a location, made at its first use; None when the table is full."""
        key = self.key_of.get(zone)
        if key is not None or not may_add or len(self.key_of) + 1 >= MAX_ZONES:
            return key
        key = self.make_key(zone)
        self.key_of[zone] = key
        self.keys.add(key)
        return key

    def make_key(self, zone):
        """The location's standard-time abbreviation when it is a free word of letters
        (EST, CET, JST), else up to 7 letters of its name (NEWYORK, BUENOSA), numbered
        when taken."""
        tz = zoneinfo.ZoneInfo(zone)
        jan = datetime.datetime(KEY_YEAR, 1, 15, 12, tzinfo=datetime.timezone.utc)
        jul = datetime.datetime(KEY_YEAR, 7, 15, 12, tzinfo=datetime.timezone.utc)
        # The standard-time abbreviation: the one of the smaller offset.
        a, b = jan.astimezone(tz), jul.astimezone(tz)
        std = a if a.utcoffset() <= b.utcoffset() else b
        abbr = std.tzname().upper()
        if re.fullmatch(r"[A-Z]{2,7}", abbr) and abbr not in self.keys and abbr not in ("GMT", "UTC"):
            return abbr
        base = re.sub(r"[^A-Z]", "", zone.rsplit("/", 1)[-1].upper())[:7]
        key, n = base, 2
        while key in self.keys:
            key = base[:6] + str(n)
            n += 1
        return key

    def use(self, zone):
        """The key of a location a written place shows."""
        self.used.add(zone)
        return self.key_of[zone]

    def count(self):
        return len(self.used) + 1

    def tzone_lines(self):
        lines = ["TZONE " + LOCAL_KEY]
        for key, zone in sorted((self.key_of[z], z) for z in self.used):
            lines.append(f"TZONE {key} {zone}")
        return lines


def config_lines(zones):
    """dgconfig.dat: the keyword lines, then the zones."""
    return CONFIG_KEYWORDS + zones.tzone_lines()


# ----------------------------------------------------------------------------
# Maps and the program's label placement
# ----------------------------------------------------------------------------

def read_map(path):
    with open(path, "rb") as f:
        data = f.read()
    trailer = data[-128:]

    def field(k):
        n = min(trailer[8 * k], 7)
        return trailer[8 * k + 1:8 * k + 1 + n].decode("latin-1")

    def number(k):
        try:
            return float(field(k).lstrip(" "))
        except ValueError:
            return 0.0

    m = {"number": int(re.search(r"(\d+)", os.path.basename(path))[1]),
         "polar": field(0) == "POLAR", "top": number(1), "bottom": number(2),
         "west": number(3), "east": number(4)}
    m["wrap"] = (m["west"], m["west"] + 360) if m["east"] > 180 else (-180.0, 180.0)
    m["xscale"] = (MAX_X + 1) / (m["east"] - m["west"])
    m["yscale"] = (MAX_Y + 1) / (m["top"] - m["bottom"])
    if m["polar"]:
        e = m["top"] - m["bottom"]
        m["cx"], m["cy"] = (MAX_X + 1) // 2, (MAX_Y + 1) // 2
        m["pxs"], m["pys"] = m["cx"] / e, (m["cy"] / e) / 0.75
    return m


def clamp(v, hi):
    return 0 if v < 0 else hi if v > hi else v


def wrap16(v):
    return (v + 32768) % 65536 - 32768


def screen_point(m, lat, lon):
    if m["polar"]:
        a = lon * 0.017453292519943295
        if m["top"] > 85:
            d = m["top"] - lat
            return (wrap16(m["cx"] + round(math.sin(a) * (d * m["pxs"]))),
                    wrap16(m["cy"] + round(math.cos(a) * (d * m["pys"]))))
        d = lat - m["bottom"]
        return (wrap16(m["cx"] + round(math.sin(a) * (d * m["pxs"]))),
                wrap16(m["cy"] - round(math.cos(a) * (d * m["pys"]))))
    low, high = m["wrap"]
    while lon > high:
        lon -= 360
    while lon < low:
        lon += 360
    return (clamp(round((lon - m["west"]) * m["xscale"]), MAX_X),
            clamp(round((m["top"] - lat) * m["yscale"]), MAX_Y))


def label_boxes(m, city):
    """The label boxes (position j, lx, ly, w) that the program's PlaceLabel may try for a place
    with a zone time, in its order of trial; empty when the place cannot be drawn at all."""
    x, y = screen_point(m, city["lat"], city["lon"])
    length = len(city["label"]) + TIME_SPACE
    w, h = 8 * length, LABEL_HEIGHT
    if y <= 0 or y >= MAP_AREA_BOTTOM or x <= 0 or x >= MAX_X:
        return []
    # DrawPlace draws nothing this close to the edges, so the place would not show.
    if y <= 3 or y >= MAX_Y - 3 or x <= 4 or x >= MAX_X - 4:
        return []
    choice = 0
    for c in city["options"][1:]:
        choice = OPTION_CHOICE.get(c, choice)
    boxes = []
    for j in (range(4) if choice == 0 else [choice - 1]):
        a, b, c, d, e = PLACEMENTS[j]
        lx = x + 7 * a + int(w / 2) * b
        ly = y + int(h / 2) * c + 3 * d + e
        if ly <= 0 or lx <= 0 or ly + h >= MAP_AREA_BOTTOM or lx + w >= MAX_X:
            continue
        boxes.append((j, lx, ly, w))
    return boxes


def touches(p, q):
    """The program's overlap test of two labels of height LABEL_HEIGHT (touching counts)."""
    _, lx, ly, w = p
    _, ox, oy, ow = q
    h = LABEL_HEIGHT
    return ly + h >= oy and oy + h >= ly and ox + ow >= lx and lx + w >= ox


GAP = 8   # blank pixels kept between two labels, across or down: one glyph of the 8x8 font


def label_gap(p, q):
    """Blank pixels between two label boxes (lx, ly, w; height LABEL_HEIGHT): the larger of the
    gap across and the gap down, negative when they overlap."""
    _, lx, ly, w = p
    _, ox, oy, ow = q
    across = max(ox - (lx + w), lx - (ox + ow))
    down = max(oy - (ly + LABEL_HEIGHT), ly - (oy + LABEL_HEIGHT))
    return max(across, down)


def too_close(p, q):
    """Labels nearer each other than one glyph: they read as one."""
    return label_gap(p, q) < GAP


def place_label(m, city, drawn):
    """The program's automatic (or fixed) placement against the labels drawn so far."""
    for box in label_boxes(m, city):
        if not any(touches(box, other) for other in drawn):
            return box
    return None


def fit_places(m, candidates, zones, limit, fill=None):
    """Places drawn with no two labels nearer than one glyph, most important first. A place whose
    every position is blocked may still come in when the labels in its way can move to
    another of their positions; the positions found are written as option letters where
    the program's automatic placement would choose differently."""
    kept = []      # [city, boxes, chosen box]

    def free(box, skip):
        return not any(i not in skip and too_close(box, k[2]) for i, k in enumerate(kept))

    def try_add(city, boxes, repair):
        for box in boxes:
            if free(box, ()):
                kept.append([city, boxes, box])
                return True
        if not repair:
            return False
        # Move the labels in the way (at most two) to other positions of theirs.
        for box in boxes:
            blocking = [i for i, k in enumerate(kept) if too_close(box, k[2])]
            if len(blocking) > 2 or 0 in blocking:   # the home place stays where the program puts it
                continue
            moves, placed = {}, [box]
            for i in blocking:
                alt = next((b for b in kept[i][1] if b != kept[i][2] and free(b, set(blocking))
                            and not any(too_close(b, q) for q in placed)), None)
                if alt is None:
                    break
                moves[i] = alt
                placed.append(alt)
            if len(moves) == len(blocking):
                for i, alt in moves.items():
                    kept[i][2] = alt
                kept.append([city, boxes, box])
                return True
        return False

    def usable(city):
        return zones.key_for(city["zone"], may_add=False) is not None or \
            zones.key_for(city["zone"]) is not None

    # The program's own placement in order of importance first; then the places it had to
    # leave out, where moving labels in the way makes room. Places once in stay in.
    names = set()
    for repair in (False, True):
        for city in candidates:
            if len(kept) >= limit:
                break
            boxes = label_boxes(m, city)
            if city["label"] not in names and boxes and usable(city) and try_add(city, boxes, repair):
                names.add(city["label"])
    protect = len(kept)

    def open_boxes(city):
        return [b for b in label_boxes(m, city) if free(b, ())]

    # Fill the room left with the further candidates, those that block the fewest others
    # first, then trade one of these for two or more that fit instead.
    rest = [c for c in candidates + (fill or []) if c["label"] not in names and label_boxes(m, c)]
    while len(kept) < limit:
        pool = [(c, b) for c in rest if c["label"] not in names for b in open_boxes(c)]
        if not pool:
            break
        c, b = min(pool, key=lambda cb: sum(1 for c2, b2 in pool
                                              if c2 is not cb[0] and too_close(cb[1], b2)))
        if not usable(c):
            rest.remove(c)
            continue
        kept.append([c, label_boxes(m, c), b])
        names.add(c["label"])
    improved = True
    while improved and len(kept) < limit:
        improved = False
        for i in range(len(kept) - 1, protect - 1, -1):
            if i == 0:
                break
            out = kept.pop(i)
            trial_names = names - {out[0]["label"]}
            added = []
            for c in rest + [out[0]]:
                if c["label"] in trial_names or c is out[0]:
                    continue
                boxes = open_boxes(c)
                if boxes and zones.key_for(c["zone"], may_add=False) is not None:
                    kept.append([c, label_boxes(m, c), boxes[0]])
                    trial_names.add(c["label"])
                    added.append(c)
            if len(added) >= 2:
                names = trial_names
                improved = True
                break
            del kept[len(kept) - len(added):]
            kept.insert(i, out)

    # Write each chosen position as a letter where the automatic placement differs, and
    # check the result the way the program reads the file.
    result, drawn = [], []
    for city, _, box in kept:
        auto = place_label(m, city, drawn)
        if auto != box:
            city = dict(city, options="!" + "RLBA"[box[0]] + city["options"].lstrip("!"))
            assert place_label(m, city, drawn) == box, city["label"]
        drawn.append(box)
        result.append(dict(city, key=zones.use(city["zone"])))
    return result


def record_line(city):
    options = city["options"] or "!"
    line = f"{city['lat']:.2f} {city['lon']:.2f} {city['label']} {options} {city['key']}"
    assert len(line) <= MAX_LINE, line
    return line


def write_lines(path, lines):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", default=os.path.join(here, "..", "..", "data"))
    parser.add_argument("--world-limit", type=int, default=150)
    parser.add_argument("--regional-limit", type=int, default=120)
    args = parser.parse_args()

    locations = read_zone_tables()
    cities = read_cities(os.path.join(here, "cities.txt"), locations)
    home = cities[0]
    extra = extra_candidates(locations, cities)
    zones = Zones()

    maps = sorted((read_map(p) for p in glob.glob(os.path.join(args.data, "[Mm][Aa][Pp]*.[Ee][Gg][Aa]"))),
                  key=lambda m: m["number"])
    world = {"number": 1, "polar": False, "top": 90.0, "bottom": -90.0, "west": -180.0,
             "east": 180.0, "wrap": (-180.0, 180.0), "xscale": 640 / 360, "yscale": 350 / 180}
    world = next((m for m in maps if m["number"] == 1), world)

    # The common file serves the world map; the home place always comes first.
    kept = fit_places(world, cities, zones, args.world_limit, fill=extra)
    assert kept and kept[0]["label"] == home["label"], "the home place must fit"
    write_lines(os.path.join(args.data, "dayglobe.dat"), [LOCAL_KEY] + [record_line(c) for c in kept])
    print(f"dayglobe.dat: {len(kept)} places on map 1", file=sys.stderr)

    for m in maps:
        if m["number"] == 1:
            continue
        candidates = [home] + cities[1:] + extra
        limit = args.world_limit if m["polar"] else args.regional_limit
        kept = fit_places(m, candidates, zones, limit)
        if not kept:
            continue
        # Greenwich stays home where it is on the map; elsewhere the first place drawn is.
        lines = [LOCAL_KEY] + [record_line(c) for c in kept]
        name = f"dgl{m['number']}.dat"
        write_lines(os.path.join(args.data, name), lines)
        print(f"{name}: {len(kept)} places on map {m['number']}", file=sys.stderr)

    write_lines(os.path.join(args.data, "dgconfig.dat"), config_lines(zones))
    print(f"dgconfig.dat: {zones.count()} zones", file=sys.stderr)


if __name__ == "__main__":
    main()
