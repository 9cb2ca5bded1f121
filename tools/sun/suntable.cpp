// Sun table: the program's sun for given instants and its sunrise and sunset for given days,
// printed for the accuracy script and the test fixtures.
//
//   dg_suntable sun        stdin: YYYY-MM-DDTHH:MM:SS (UTC) per line
//     prints: instant  plainLat plainLon  preciseLat preciseLon  fullLat fullLon   (degrees)
//   dg_suntable rise LAT LON [SUNANGLE]   stdin: YYYY-MM-DD per line (days in UTC)
//     prints: date  rise set (minutes after 00:00 UTC, or "-")  plainRise plainSet (minutes,
//     from the polynomials with the sun fixed at 12:00 UTC, or "-")  and the accurate text
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "time/calendar.h"
#include "time/precise_sun.h"
#include "time/sun.h"
#include "time/trig.h"

namespace {


bool ReadInstant(const std::string& line, DayNumber& t) {
  int y, mo, d, h = 0, mi = 0, s = 0;
  const int n = std::sscanf(line.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  if (n != 3 && n != 6) return false;
  t = DateToDayNumber(DateTime{uint16_t(s), uint16_t(mi), uint16_t(h), uint16_t(d), uint16_t(mo),
                               uint16_t(y)});
  return true;
}

void PrintMinutes(double minutes) {
  if (std::isnan(minutes)) std::printf(" -");
  else std::printf(" %.3f", minutes);
}

// Minutes of "hh:mm" at text[at], or NaN for "--:--".
double TextMinutes(const std::string& text, size_t at) {
  if (text.size() < at + 5 || text[at] == '-') return NAN;
  return std::stoi(text.substr(at, 2)) * 60.0 + std::stoi(text.substr(at + 3, 2));
}

void SunTable() {
  std::string line;
  while (std::getline(std::cin, line)) {
    DayNumber t;
    if (!ReadInstant(line, t)) continue;
    double plainLat, plainLon, lat, lon, ra, dec, gst;
    SunPosition(t, plainLat, plainLon);
    PreciseSunPosition(t, lat, lon);
    ApparentSunFull(t, ra, dec, gst);
    const double fullLon = std::remainder(ra - gst, 2 * M_PI) / kDegToRad;
    std::printf("%s %.9f %.9f %.9f %.9f %.9f %.9f\n", line.c_str(), plainLat, plainLon, lat, lon,
                dec / kDegToRad, fullLon);
  }
}

void RiseTable(double latDeg, double lonDeg) {
  const double lat = latDeg * kDegToRad, lon = lonDeg * kDegToRad;
  std::string line, text;
  while (std::getline(std::cin, line)) {
    DayNumber day;
    if (!ReadInstant(line, day)) continue;
    double rise, set;
    bool above;
    PreciseRiseSetEvents(day, lat, lon, rise, set, above);
    std::printf("%s", line.c_str());
    PrintMinutes((rise - day) * 1440);
    PrintMinutes((set - day) * 1440);
    double sunLat, sunLon;
    SunPosition(day + 0.5, sunLat, sunLon);
    SunriseSunsetText(0.5, sunLat, sunLon, lat, lon, text);
    PrintMinutes(TextMinutes(text, 13));
    PrintMinutes(TextMinutes(text, 19));
    PreciseSunriseSunsetText(day + 0.5, day + 0.5, lat, lon, text);
    std::printf(" %s\n", text.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  sunState.sunAngleSin = kSunAngleSinDefault;
  BuildTrigTables();
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "sun") {
    SunTable();
  } else if (mode == "rise" && argc >= 4) {
    if (argc >= 5) sunState.sunAngleSin = std::sin(std::atof(argv[4]) * kDegToRad);
    RiseTable(std::atof(argv[2]), std::atof(argv[3]));
  } else {
    std::fprintf(stderr, "usage: dg_suntable sun | dg_suntable rise LAT LON [SUNANGLE]\n");
    return 2;
  }
  return 0;
}
