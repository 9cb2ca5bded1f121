#!/usr/bin/python3
# Sun accuracy: the plain (polynomial) and the accurate (PRECISE) sun against the independent
# ephemeris of python3-ephem over 1945-2099: sub-solar declination and longitude, and sunrise and
# sunset at latitudes up to 65 degrees. Prints the table of docs/SUN_ACCURACY.md.
# usage: bench/sun_accuracy.py [build/dg_suntable]   (Debian: python3-ephem)
"""Measures the program's sun against python3-ephem.

The program's values come from dg_suntable (tools/sun), which calls the same functions as the
display pass. The reference sub-solar point is ephem's apparent geocentric right ascension and
declination less its Greenwich apparent sidereal time; the reference rise and set are ephem's
first rising and first setting of the sun's centre in each UTC day at the altitude -50' with no
refraction of its own (pressure 0). ephem has its own Delta T.
"""

import math
import subprocess
import sys

import ephem

SUNTABLE = sys.argv[1] if len(sys.argv) > 1 else "build/dg_suntable"
FIRST_YEAR, LAST_YEAR = 1945, 2099
SUN_STEP_DAYS = 5.37          # an odd step, so that every time of day and season is visited
RISE_STEP_DAYS = 97.3
LATITUDES = [-65, -55, -45, -35, -25, -15, -5, 0, 5, 15, 25, 35, 45, 55, 60, 65]
HORIZON = "-0:50"


def run(args, lines):
    out = subprocess.run([SUNTABLE] + args, input="\n".join(lines) + "\n", capture_output=True,
                         text=True, check=True).stdout
    return [l.split() for l in out.splitlines()]


def stats(values):
    values = [v for v in values if v is not None]
    if not values:
        return float("nan"), float("nan"), 0
    return max(abs(v) for v in values), math.sqrt(sum(v * v for v in values) / len(values)), len(values)


def wrap(degrees):
    return (degrees + 180) % 360 - 180


def reference_sun(instant):
    date = ephem.Date(instant.replace("-", "/").replace("T", " "))
    sun = ephem.Sun(date)
    greenwich = ephem.Observer()
    greenwich.lon, greenwich.lat, greenwich.date = "0", "0", date
    return math.degrees(sun.g_dec), wrap(math.degrees(sun.g_ra - greenwich.sidereal_time()))


def instants():
    start = ephem.Date(f"{FIRST_YEAR}/1/1")
    end = ephem.Date(f"{LAST_YEAR + 1}/1/1")
    d = start
    while d < end:
        y, mo, day, h, mi, s = ephem.Date(d).tuple()
        yield f"{y:04d}-{mo:02d}-{day:02d}T{h:02d}:{mi:02d}:{int(s):02d}"
        d += SUN_STEP_DAYS


def sun_errors():
    rows = run(["sun"], list(instants()))
    plain = {"dec": [], "lon": []}
    precise = {"dec": [], "lon": []}
    chain = []
    for instant, plat, plon, lat, lon, flat, flon in rows:
        rdec, rlon = reference_sun(instant)
        plain["dec"].append(float(plat) - rdec)
        plain["lon"].append(wrap(float(plon) - rlon))
        precise["dec"].append(float(lat) - rdec)
        precise["lon"].append(wrap(float(lon) - rlon))
        chain.append(max(abs(float(lat) - float(flat)), abs(wrap(float(lon) - float(flon)))))
    return plain, precise, chain, len(rows)


def reference_events(lat, lon, day):
    """Minutes after 00:00 UTC of the first rising and setting in the UTC day, or None."""
    obs = ephem.Observer()
    obs.lat, obs.lon = str(lat), str(lon)
    obs.pressure = 0
    obs.horizon = HORIZON
    start = ephem.Date(day.replace("-", "/"))
    events = []
    for find in (obs.next_rising, obs.next_setting):
        obs.date = start
        try:
            t = find(ephem.Sun(), use_center=True)
            events.append((t - start) * 1440 if t - start < 1 else None)
        except (ephem.AlwaysUpError, ephem.NeverUpError):
            events.append(None)
    return events


def minutes(text):
    return None if text == "-" else float(text)


def day_diff(a, b):
    """a - b in minutes, both within one day, or None when either is missing."""
    if a is None or b is None:
        return None
    return (a - b + 720) % 1440 - 720


def rise_errors():
    days = []
    d = ephem.Date(f"{FIRST_YEAR}/1/1")
    while d < ephem.Date(f"{LAST_YEAR + 1}/1/1"):
        y, mo, day = ephem.Date(d).tuple()[:3]
        days.append(f"{y:04d}-{mo:02d}-{day:02d}")
        d += RISE_STEP_DAYS
    plain, precise, presence = [], [], 0
    total = 0
    for i, lat in enumerate(LATITUDES):
        lon = (i * 47.3) % 360 - 180
        for day, rise, set_, prise, pset, *_ in run(["rise", str(lat), str(lon)], days):
            ref_rise, ref_set = reference_events(lat, lon, day)
            for mine, plain_mine, ref in ((rise, prise, ref_rise), (set_, pset, ref_set)):
                total += 1
                if (minutes(mine) is None) != (ref is None):
                    presence += 1
                precise.append(day_diff(minutes(mine), ref))
                plain.append(day_diff(minutes(plain_mine), ref))
    return plain, precise, presence, total


def main():
    plain, precise, chain, n = sun_errors()
    prise, rise, presence, events = rise_errors()
    print(f"Over {FIRST_YEAR}-{LAST_YEAR}: {n} instants; {events} rise/set events at latitudes "
          f"{LATITUDES[0]}..{LATITUDES[-1]} (reference: python3-ephem {ephem.__version__})\n")
    print("| Quantity | PLAINSUN: max | RMS | PRECISE: max | RMS |")
    print("|---|---|---|---|---|")
    for name, key in (("Declination (degrees)", "dec"), ("Sub-solar longitude (degrees)", "lon")):
        pm, pr, _ = stats(plain[key])
        qm, qr, _ = stats(precise[key])
        print(f"| {name} | {pm:.4f} | {pr:.4f} | {qm:.5f} | {qr:.5f} |")
    pm, pr, pn = stats(prise)
    qm, qr, qn = stats(rise)
    print(f"| Sunrise and sunset (minutes) | {pm:.2f} | {pr:.2f} | {qm:.3f} | {qr:.3f} |")
    print(f"\nPRECISE against its own chain evaluated in full at each instant: max "
          f"{max(chain):.7f} degrees.")
    print(f"Events present in one and missing in the other (PRECISE vs reference): {presence}.")
    print("PLAINSUN sunrise and sunset are the legend's, rounded to the minute, with the sun "
          "held at 12:00 UTC; PRECISE events are unrounded.")


if __name__ == "__main__":
    main()
