// Moon position: ERFA's lunar series (geocentric, GCRS) carried to the mean
// equator of date and turned with the earth to a latitude and longitude.
#include "time/moon.h"

#include <erfa.h>

#include <cmath>
#include <iterator>


namespace {

constexpr double kModifiedJulianZero = 2400000.5;  // JD of MJD 0
constexpr double kDayNumberMjd = 31455.0;          // MJD of DayNumber 0 (1944-12-31 00:00)
constexpr double kSecondsPerDay = 86400.0;
constexpr double kDaysPerYear = 365.25;
constexpr double kYearOfDayNumberZero = 1945.0;
constexpr double kRadToDeg = 57.29577951308232;

// TT - UT at the start of each decade (seconds): observed to 2020, then the
// predictions of the IERS and of Morrison and Stephenson's parabola.
struct DeltaTRow {
  double year;
  double seconds;
};
constexpr DeltaTRow kDeltaT[] = {
    {1940, 24.3}, {1950, 29.1}, {1960, 33.2}, {1970, 40.2}, {1980, 50.5}, {1990, 56.9},
    {2000, 63.8}, {2010, 66.1}, {2020, 69.4}, {2030, 71.0}, {2050, 80.0}, {2100, 120.0},
};

}  // namespace

double DeltaTSeconds(double year) {
  if (!(year > kDeltaT[0].year)) return kDeltaT[0].seconds;
  for (size_t i = 1; i < std::size(kDeltaT); ++i) {
    if (year <= kDeltaT[i].year) {
      const DeltaTRow& a = kDeltaT[i - 1];
      const DeltaTRow& b = kDeltaT[i];
      return a.seconds + (b.seconds - a.seconds) * (year - a.year) / (b.year - a.year);
    }
  }
  return std::end(kDeltaT)[-1].seconds;
}

void MoonPosition(DayNumber t, double& lat, double& lon) {
  const double mjdUt = kDayNumberMjd + t;
  const double mjdTt = mjdUt + DeltaTSeconds(kYearOfDayNumberZero + t / kDaysPerYear) / kSecondsPerDay;
  double pv[2][3];
  eraMoon98(kModifiedJulianZero, mjdTt, pv);
  // Frame bias and precession to the mean equator and equinox of date;
  // nutation moves the right ascension and the sidereal time alike and is
  // left out, as is the half-arcminute of aberration.
  double rbp[3][3];
  eraPmat06(kModifiedJulianZero, mjdTt, rbp);
  double r[3];
  eraRxp(rbp, pv[0], r);
  const double gmst = eraGmst06(kModifiedJulianZero, mjdUt, kModifiedJulianZero, mjdTt);
  lat = std::atan2(r[2], std::hypot(r[0], r[1])) * kRadToDeg;
  double x = (std::atan2(r[1], r[0]) - gmst) * kRadToDeg;
  x = std::remainder(x, 360.0);
  lon = x;
}
