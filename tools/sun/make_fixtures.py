#!/usr/bin/python3
# Sun fixtures: writes tests/fixtures/precise_sun.txt (the accurate sun's chain evaluated in full
# by dg_suntable at solstices, equinoxes and the calendar's ends) and tests/fixtures/sunrise_ephem.txt
# (first rising and setting of chosen days and places from python3-ephem, an independent ephemeris).
# usage: tools/sun/make_fixtures.py [build/dg_suntable]   (Debian: python3-ephem)
import os
import subprocess
import sys

import ephem

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "..", "tests", "fixtures")
SUNTABLE = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "build", "dg_suntable")
SEASON_YEARS = [1945, 1969, 1989, 2000, 2026, 2050, 2075, 2099]
CALENDAR_ENDS = ["1945-01-01T00:00:00", "2099-12-31T23:59:59"]
OTHER_INSTANTS = ["1989-02-18T12:00:00", "2026-06-21T15:30:00", "2026-12-31T23:59:30"]
HORIZON = "-0:50"   # SUNANGLE's default: refraction and the sun's radius

# name, latitude, longitude, zone offset (hours), local days
PLACES = [
    ("equator", 0.0, 0.0, 0, ["2026-03-20", "2026-06-21", "2026-12-21"]),
    ("Washington", 38.8977, -77.0365, -5, ["1989-02-18", "2026-01-15"]),
    ("Sydney", -33.87, 151.21, 10, ["2026-06-21", "2000-12-21"]),
    ("Reykjavik", 64.15, -21.94, 0, ["2026-05-01", "2026-06-21", "2026-12-21"]),
    ("Tromso", 69.65, 18.96, 1, ["2026-06-21", "2026-12-21"]),
]
# Places searched for a day with a rising and no setting and one with a setting and no rising; at
# Bodo local midnight is near solar midnight, so the midnight sun begins with a lone rising.
ONE_EVENT_PLACES = [("Tromso", 69.65, 18.96, 1), ("Bodo", 67.28, 14.40, 1)]


def iso(d):
    y, mo, day, h, mi, s = ephem.Date(d).tuple()
    return f"{y:04d}-{mo:02d}-{day:02d}T{h:02d}:{mi:02d}:{int(s):02d}"


def season_instants():
    out = []
    for year in SEASON_YEARS:
        d = ephem.Date(f"{year}/1/1")
        for find in (ephem.next_vernal_equinox, ephem.next_summer_solstice,
                     ephem.next_autumnal_equinox, ephem.next_winter_solstice):
            out.append(iso(find(d)))
    return out


def write_sun_fixture():
    instants = CALENDAR_ENDS + season_instants() + OTHER_INSTANTS
    out = subprocess.run([SUNTABLE, "sun"], input="\n".join(instants) + "\n", capture_output=True,
                         text=True, check=True).stdout
    with open(os.path.join(FIXTURES, "precise_sun.txt"), "w") as f:
        f.write("# Sub-solar point (degrees) of the accurate sun's chain evaluated in full at each\n"
                "# instant (UTC): ERFA eraEpv00, light time, eraAb, eraPnm06a, eraGst06a.\n"
                "# Written by tools/sun/make_fixtures.py.\n")
        for row in out.split("\n"):
            if row:
                instant, *_, lat, lon = row.split()
                f.write(f"{instant} {lat} {lon}\n")


def events(lat, lon, offset, day):
    """Minutes after local 00:00 of the first rising and setting in the local day, or None."""
    obs = ephem.Observer()
    obs.lat, obs.lon = str(lat), str(lon)
    obs.pressure = 0
    obs.horizon = HORIZON
    start = ephem.Date(ephem.Date(day.replace("-", "/")) - offset / 24.0)
    found = []
    for find in (obs.next_rising, obs.next_setting):
        obs.date = start
        try:
            t = find(ephem.Sun(), use_center=True)
            found.append((t - start) * 1440 if t - start < 1 else None)
        except (ephem.AlwaysUpError, ephem.NeverUpError):
            found.append(None)
    return found


def one_event_days():
    """The first day of 2026 at each of ONE_EVENT_PLACES with a rising and no setting, or with a
    setting and no rising, whichever kind no earlier place gave."""
    wanted, out = set(), []
    for name, lat, lon, offset in ONE_EVENT_PLACES:
        days = []
        d = ephem.Date("2026/1/1")
        while d < ephem.Date("2027/1/1"):
            day = iso(d)[:10]
            rise, set_ = events(lat, lon, offset, day)
            kind = "rise" if set_ is None and rise is not None else "set" if rise is None and set_ is not None else None
            if kind and kind not in wanted:
                wanted.add(kind)
                days.append(day)
            d += 1
        if days:
            out.append((name, lat, lon, offset, days))
    return out


def write_rise_fixture():
    def text(m):
        return "-" if m is None else f"{m:.3f}"
    with open(os.path.join(FIXTURES, "sunrise_ephem.txt"), "w") as f:
        f.write(f"# First rising and setting of the sun's centre at altitude {HORIZON} (no refraction)\n"
                f"# in the local day, minutes after local 00:00 (\"-\": none), from python3-ephem\n"
                f"# {ephem.__version__} (Observer.next_rising/next_setting, use_center, pressure 0).\n"
                "# Written by tools/sun/make_fixtures.py.\n"
                "# name latitude longitude zone-hours day rise set\n")
        for name, lat, lon, offset, days in PLACES + one_event_days():
            for day in days:
                rise, set_ = events(lat, lon, offset, day)
                f.write(f"{name} {lat} {lon} {offset} {day} {text(rise)} {text(set_)}\n")


if __name__ == "__main__":
    write_sun_fixture()
    write_rise_fixture()
