// The accurate sun (PRECISE): the sub-solar point from the IAU's standard routines, and sunrise and
// sunset as the day's events.
//
// The chain is ERFA's (the IAU SOFA routines): Earth's barycentric and
// heliocentric position and velocity (eraEpv00), the light time from the sun,
// annual aberration (eraAb), IAU 2006/2000A precession-nutation (eraPnm06a)
// and the apparent sidereal time as the Earth rotation angle less the
// equation of the origins (as eraGst06a does). A full evaluation costs tens of
// microseconds, so a display pass interpolates between full evaluations at
// whole TT days: the sun's geocentric vector by a cubic through the positions
// and velocities at both ends, the slowly turning precession-nutation matrix,
// the equation of the origins and Earth's velocity linearly. Only the Earth
// rotation angle is computed at the instant itself.
#include "time/precise_sun.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <cstdint>

#include "time/sun.h"
#include "time/trig.h"

namespace {

// TT - UT1 in seconds at the start of each year from 1945: the Astronomical
// Almanac's yearly Delta T values (from 1962 on derived by the IERS from its
// UT1 - UTC series) to 2018, then the IERS's measured UT1 - UTC turned into
// TT - UT1 = 32.184 s + (TAI - UTC) - (UT1 - UTC). After the last year the
// value is held: Delta T has stayed near 69 s since 2019, and a prediction
// would be less certain than that (one second moves the sun by 0.00001
// degree).
// One value a year from 1945, the calendar's first year (day number 1).
constexpr double kDeltaT[] = {
    26.77, 27.28, 27.78, 28.25, 28.71, 29.15, 29.57, 29.97, 30.36, 30.72,  // 1945
    31.07, 31.35, 31.68, 32.18, 32.68, 33.15, 33.59, 34.00, 34.47, 35.03,  // 1955
    35.73, 36.54, 37.43, 38.29, 39.20, 40.18, 41.17, 42.23, 43.37, 44.49,  // 1965
    45.48, 46.46, 47.52, 48.53, 49.59, 50.54, 51.38, 52.17, 52.96, 53.79,  // 1975
    54.34, 54.87, 55.32, 55.82, 56.30, 56.86, 57.57, 58.31, 59.12, 59.98,  // 1985
    60.78, 61.63, 62.30, 62.97, 63.47, 63.83, 64.09, 64.30, 64.47, 64.57,  // 1995
    64.69, 64.85, 65.15, 65.46, 65.78, 66.07, 66.32, 66.60, 66.91, 67.28,  // 2005
    67.64, 68.10, 68.59, 68.97, 69.22, 69.36, 69.36, 69.29, 69.20, 69.17,  // 2015
    69.13, 69.20,                                                          // 2025
};
constexpr int kDeltaTYears = sizeof kDeltaT / sizeof kDeltaT[0];
constexpr double kDaysPerYear = 365.25;

constexpr double kSecondsPerDay = ERFA_DAYSEC;
constexpr double kLightDaysPerAu = ERFA_AULT / ERFA_DAYSEC;  // light time for 1 au, days

// Day numbers outside this span (about 1670 to 2220) are not of this era;
// they fall back to the polynomials rather than feed the series nonsense.
constexpr double kFirstDay = -100000, kLastDay = 100000;

// A full evaluation at a whole TT day, the ends of the interpolation.
struct SunAnchor {
  int64_t day;              // TT day number (DayNumber units); kNoDay when empty
  double sun[3];            // sun from Earth's centre, light-time corrected, au (GCRS axes)
  double sunRate[3];        // its rate, au per day
  double earthVelocity[3];  // Earth's barycentric velocity, au per day
  double npb[3][3];         // GCRS to the true equator and equinox of date
  double equationOfOrigins; // radians, GAST = ERA - this
};
constexpr int64_t kNoDay = INT64_MIN;
constexpr int kAnchorSlots = 4;  // direct-mapped by day: a pass needs 2, a rise/set day 3
SunAnchor anchors[kAnchorSlots] = {{kNoDay, {}, {}, {}, {}, 0}, {kNoDay, {}, {}, {}, {}, 0},
                                   {kNoDay, {}, {}, {}, {}, 0}, {kNoDay, {}, {}, {}, {}, 0}};

// The rise/set text last made, and what it was made for.
struct RiseSetCache {
  bool valid;              // the fields below describe text
  double dayStart;         // universal time of the legend day's 00:00
  double homeLat, homeLon; // radians
  double angleSin;         // sunState.sunAngleSin
  char text[32];           // the legend text
  int length;              // its length
};
RiseSetCache riseSetCache{};

// Julian date split as ERFA wants it: a whole part near J2000 and the rest.
void SplitDate(DayNumber t, double& whole, double& part) {
  whole = ERFA_DJ00;
  part = (t + kJulianDateOfDayZero) - ERFA_DJ00;
}

// Sun from Earth's centre at TT (two-part Julian date), corrected for the
// light time, with the rates and Earth's velocity; au and days.
void GeometricSun(double tt1, double tt2, double sun[3], double sunRate[3],
                  double earthVelocity[3]) {
  double pvh[2][3], pvb[2][3];
  eraEpv00(tt1, tt2, pvh, pvb);  // outside 1900-2100 the series still gives usable values
  double distance = 0;
  for (int k = 0; k < 3; k++) distance += pvh[0][k] * pvh[0][k];
  // The light left the sun one light time ago; the sun has moved since with
  // its barycentric velocity (Earth's barycentric less heliocentric).
  const double lightTime = std::sqrt(distance) * kLightDaysPerAu;
  for (int k = 0; k < 3; k++) {
    const double sunVelocity = pvb[1][k] - pvh[1][k];
    sun[k] = -pvh[0][k] - lightTime * sunVelocity;
    sunRate[k] = -pvh[1][k];
    earthVelocity[k] = pvb[1][k];
  }
}

// Apparent direction (true equator and equinox of date) of a geocentric sun
// vector seen from an Earth moving with earthVelocity (au per day).
void ApparentDirection(const double sun[3], const double earthVelocity[3], double npb[3][3],
                       double& rightAscension, double& declination) {
  double direction[3] = {sun[0], sun[1], sun[2]}, distance, unit[3];
  eraPn(direction, &distance, unit);
  double v[3], speed2 = 0;
  for (int k = 0; k < 3; k++) {
    v[k] = earthVelocity[k] * kLightDaysPerAu;  // in units of the speed of light
    speed2 += v[k] * v[k];
  }
  double proper[3], apparent[3];
  eraAb(unit, v, distance, std::sqrt(1 - speed2), proper);
  eraRxp(npb, proper, apparent);
  double ra, dec;
  eraC2s(apparent, &ra, &dec);
  rightAscension = eraAnp(ra);
  declination = dec;
}

double EquationOfOrigins(double tt1, double tt2, double npb[3][3]) {
  double x, y;
  eraBpn2xy(npb, &x, &y);
  return eraEors(npb, eraS06(tt1, tt2, x, y));
}

SunAnchor& AnchorFor(int64_t day) {
  SunAnchor& a = anchors[static_cast<uint64_t>(day) % kAnchorSlots];
  if (a.day == day) return a;
  double tt1, tt2;
  SplitDate(static_cast<double>(day), tt1, tt2);
  GeometricSun(tt1, tt2, a.sun, a.sunRate, a.earthVelocity);
  eraPnm06a(tt1, tt2, a.npb);
  a.equationOfOrigins = EquationOfOrigins(tt1, tt2, a.npb);
  a.day = day;
  return a;
}

// Greenwich apparent sidereal time at universal time t (UT1 = t).
double SiderealTime(DayNumber t, double equationOfOrigins) {
  double ut1, ut2;
  SplitDate(t, ut1, ut2);
  return eraAnp(eraEra00(ut1, ut2) - equationOfOrigins);
}

void SubSolarPoint(double rightAscension, double declination, double siderealTime, double& lat,
                   double& lon) {
  lat = declination * kRadToDeg;
  lon = eraAnpm(rightAscension - siderealTime) * kRadToDeg;
}

// The sun's horizontal parallax at 1 au (8.794 arc seconds), radians: seen from
// the Earth's surface rather than its centre the sun stands this much lower
// at the horizon.
constexpr double kSolarParallax = 8.794 / 3600 / kRadToDeg;

// Sine of the sun's geometric altitude at the place (radians) at universal
// time t, seen from the surface of a spherical Earth.
double SunAltitudeSin(DayNumber t, double homeLat, double homeLon) {
  double lat, lon;
  PreciseSunPosition(t, lat, lon);
  const double d = lat / kRadToDeg;
  const double h = homeLon - lon / kRadToDeg;
  const double geocentric =
      std::sin(homeLat) * std::sin(d) + std::cos(homeLat) * std::cos(d) * std::cos(h);
  return geocentric - kSolarParallax * (1 - geocentric * geocentric);
}

// Rise/set search: the day is sampled every kSampleDays; a crossing between
// two samples is narrowed by bisection to kEventPrecisionDays, the sun's
// position being computed anew at every trial instant.
constexpr int kSamples = 96;
constexpr double kSampleDays = 1.0 / kSamples;
constexpr double kEventPrecisionDays = 0.05 / kSecondsPerDay;

double Crossing(double low, double high, double homeLat, double homeLon, bool rising) {
  while (high - low > kEventPrecisionDays) {
    const double mid = 0.5 * (low + high);
    const bool above = SunAltitudeSin(mid, homeLat, homeLon) > sunState.sunAngleSin;
    if (above == rising) high = mid;
    else low = mid;
  }
  return 0.5 * (low + high);
}

// "hh:mm" of the fraction of the day x into text[0..4], to the nearest minute
// (halves up); a time that rounds to 24:00 reads 00:00.
void ClockText(double x, char* text) {
  constexpr long kMinutesPerDay = 1440;
  long m = static_cast<long>(0.5 + kMinutesPerDay * x);
  m = ((m % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
  text[0] = static_cast<char>('0' + m / 60 / 10);
  text[1] = static_cast<char>('0' + m / 60 % 10);
  text[2] = ':';
  text[3] = static_cast<char>('0' + m % 60 / 10);
  text[4] = static_cast<char>('0' + m % 10);
}

bool InEra(DayNumber t) { return std::isfinite(t) && t > kFirstDay && t < kLastDay; }

}  // namespace

double DeltaTSeconds(DayNumber t) {
  const double year = (t - 1) / kDaysPerYear;  // years since the start of 1945
  if (!(year > 0)) return kDeltaT[0];
  const double whole = std::floor(year);
  if (whole >= kDeltaTYears - 1) return kDeltaT[kDeltaTYears - 1];
  const int i = static_cast<int>(whole);
  return kDeltaT[i] + (year - whole) * (kDeltaT[i + 1] - kDeltaT[i]);
}

void ApparentSunFull(DayNumber t, double& rightAscension, double& declination,
                     double& siderealTime) {
  double tt1, tt2, ut1, ut2;
  SplitDate(t + DeltaTSeconds(t) / kSecondsPerDay, tt1, tt2);
  SplitDate(t, ut1, ut2);
  double sun[3], sunRate[3], earthVelocity[3], npb[3][3];
  GeometricSun(tt1, tt2, sun, sunRate, earthVelocity);
  eraPnm06a(tt1, tt2, npb);
  ApparentDirection(sun, earthVelocity, npb, rightAscension, declination);
  siderealTime = eraGst06a(ut1, ut2, tt1, tt2);
}

void PreciseSunPosition(DayNumber t, double& lat, double& lon) {
  if (!InEra(t)) {
    SunPosition(t, lat, lon);
    return;
  }
  const double tt = t + DeltaTSeconds(t) / kSecondsPerDay;
  const double first = std::floor(tt);
  const int64_t day = static_cast<int64_t>(first);
  const SunAnchor& a = AnchorFor(day);
  const SunAnchor& b = AnchorFor(day + 1);
  // Cubic Hermite through both ends (the span is one day).
  const double u = tt - first;
  const double h00 = (1 + 2 * u) * (1 - u) * (1 - u), h10 = u * (1 - u) * (1 - u);
  const double h01 = u * u * (3 - 2 * u), h11 = u * u * (u - 1);
  double sun[3], earthVelocity[3], npb[3][3];
  for (int k = 0; k < 3; k++) {
    sun[k] = h00 * a.sun[k] + h10 * a.sunRate[k] + h01 * b.sun[k] + h11 * b.sunRate[k];
    earthVelocity[k] = a.earthVelocity[k] + u * (b.earthVelocity[k] - a.earthVelocity[k]);
    for (int j = 0; j < 3; j++) npb[k][j] = a.npb[k][j] + u * (b.npb[k][j] - a.npb[k][j]);
  }
  const double eo = a.equationOfOrigins + u * (b.equationOfOrigins - a.equationOfOrigins);
  double ra, dec;
  ApparentDirection(sun, earthVelocity, npb, ra, dec);
  SubSolarPoint(ra, dec, SiderealTime(t, eo), lat, lon);
}

void PreciseRiseSetEvents(DayNumber start, double homeLat, double homeLon, double& rise,
                          double& set, bool& aboveAtStart) {
  rise = set = NAN;
  double before = start;
  bool wasAbove = SunAltitudeSin(start, homeLat, homeLon) > sunState.sunAngleSin;
  aboveAtStart = wasAbove;
  for (int i = 1; i <= kSamples && (std::isnan(rise) || std::isnan(set)); i++) {
    const double after = start + i * kSampleDays;
    const bool above = SunAltitudeSin(after, homeLat, homeLon) > sunState.sunAngleSin;
    if (above != wasAbove) {
      double& event = above ? rise : set;
      if (std::isnan(event)) event = Crossing(before, after, homeLat, homeLon, above);
    }
    before = after;
    wasAbove = above;
  }
}

void PreciseSunriseSunsetText(DayNumber legendTime, DayNumber universalTime, double homeLat,
                              double homeLon, std::string& text) {
  if (!InEra(legendTime) || !InEra(universalTime) || !std::isfinite(homeLat) ||
      !std::isfinite(homeLon)) {
    text.assign("Dark all day");
    return;
  }
  // The zone offset in whole seconds: legendTime - universalTime carries
  // rounding that changes from pass to pass and would defeat the cache.
  const double offset = std::nearbyint((legendTime - universalTime) * kSecondsPerDay) / kSecondsPerDay;
  const double dayStart = std::floor(legendTime) - offset;
  RiseSetCache& c = riseSetCache;
  if (!(c.valid && c.dayStart == dayStart && c.homeLat == homeLat && c.homeLon == homeLon &&
        c.angleSin == sunState.sunAngleSin)) {
    double rise, set;
    bool aboveAtStart;
    PreciseRiseSetEvents(dayStart, homeLat, homeLon, rise, set, aboveAtStart);
    char line[] = "Sun rise/set=--:--/--:--";
    if (std::isnan(rise) && std::isnan(set)) {
      const char* whole = aboveAtStart ? "Light all day" : "Dark all day";
      c.length = 0;
      while (whole[c.length] != '\0') { c.text[c.length] = whole[c.length]; c.length++; }
    } else {
      if (!std::isnan(rise)) ClockText(rise - dayStart, line + 13);
      if (!std::isnan(set)) ClockText(set - dayStart, line + 19);
      c.length = static_cast<int>(sizeof line - 1);
      for (int i = 0; i < c.length; i++) c.text[i] = line[i];
    }
    c.valid = true;
    c.dayStart = dayStart;
    c.homeLat = homeLat;
    c.homeLon = homeLon;
    c.angleSin = sunState.sunAngleSin;
  }
  text.assign(c.text, static_cast<size_t>(c.length));
}

void ResetPreciseSun() {
  for (SunAnchor& a : anchors) a.day = kNoDay;
  riseSetCache.valid = false;
}
