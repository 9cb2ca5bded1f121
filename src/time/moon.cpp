// Moon position: ERFA's lunar series (geocentric, GCRS) carried to the mean
// equator of date and turned with the earth to a latitude and longitude.
#include "time/moon.h"

#include <erfa.h>

#include <cmath>

#include "time/precise_sun.h"
#include "time/trig.h"

namespace {

constexpr double kJulianPart = 2400000.5;  // the Julian dates below are kJulianPart + MJD
constexpr double kModifiedJulianOfDayZero = kJulianDateOfDayZero - kJulianPart;
constexpr double kSecondsPerDay = 86400.0;

}  // namespace

void MoonPosition(DayNumber t, double& lat, double& lon) {
  const double mjdUt = kModifiedJulianOfDayZero + t;
  const double mjdTt = mjdUt + DeltaTSeconds(t) / kSecondsPerDay;
  double pv[2][3];
  eraMoon98(kJulianPart, mjdTt, pv);
  // Frame bias and precession to the mean equator and equinox of date;
  // nutation moves the right ascension and the sidereal time alike and is
  // left out, as is the half-arcminute of aberration.
  double rbp[3][3];
  eraPmat06(kJulianPart, mjdTt, rbp);
  double r[3];
  eraRxp(rbp, pv[0], r);
  const double gmst = eraGmst06(kJulianPart, mjdUt, kJulianPart, mjdTt);
  lat = std::atan2(r[2], std::hypot(r[0], r[1])) * kRadToDeg;
  lon = std::remainder((std::atan2(r[1], r[0]) - gmst) * kRadToDeg, 360.0);
}
