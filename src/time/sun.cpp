// Sun position and sunrise/sunset: the sub-solar point, EQUI corrections, the legend's rise/set text.
#include "time/sun.h"

#include <cmath>

#include "time/trig.h"

const double declinationCoefficients[13] = {
    4271.05958744061,  6412.44534112931,  -129970.450445386, 416976.433535328, -662254.876404814,
    616833.628343121,  -354929.809218877, 127708.325640701,  -28070.2193437673, 2665.73101856666,
    322.219505757566,  35.5134523751808,  -23.0100982342962,
};
const double sunTimeCoefficients[13] = {
    467496.424942078,  -2683575.2761837,  6784049.30377946,  -10021362.6092881, 9689749.97130232,
    -6473271.05762511, 3017085.70342749,  -942619.501848409, 180709.079904507,  -20049.0703161904,
    2006.03379745013,  -218.950157078129, 11.7929110799741,
};

SunState sunState;

namespace {

// Sub-solar point with the first `corrections` equinox corrections applied.
void SunPositionWith(DayNumber t, int corrections, double& lat, double& lon) {
  double y = (t - 1.75) / 365.25;
  double f = y - std::trunc(y);
  double decl = 0;
  for (int i = 0; i <= 12; i++) decl = decl * f + declinationCoefficients[i];
  for (int i = 1; i <= corrections; i++) {
    double e = std::fabs(t - sunState.equinoxTime[i]);
    if (e < 30) decl = decl + (30 - e) * sunState.equinoxWeight[i];
  }
  lat = decl;
  double m = 0;
  for (int i = 0; i <= 12; i++) m = m * f + sunTimeCoefficients[i];
  double x = 183.67088 - 360 * (t - std::trunc(t)) - m / 4;
  WrapToHalfTurn(x);
  lon = x;
}

constexpr double kLongDays = 1024;

// Minutes of the day of an event a degrees of sun longitude away, as "hh:mm"
// written into text[0..4].
void EventTime(double a, double homeLon, double dayFraction, char* text) {
  double x = (a - homeLon * kRadToDeg) / 360 + dayFraction;
  // An absurd home longitude (from a place file) keeps only its fraction of
  // a day, so the whole-day loops below stay short.
  if (!std::isfinite(x)) x = 0;
  else if (std::fabs(x) > kLongDays) x -= std::floor(x);
  while (x < 0) x += 1;
  long m = static_cast<long>(0.5 + 1440 * x);
  while (m >= 1440) m -= 1440;
  text[0] = static_cast<char>('0' + m / 60 / 10);
  text[1] = static_cast<char>('0' + m / 60 % 10);
  text[2] = ':';
  text[3] = static_cast<char>('0' + m % 60 / 10);
  text[4] = static_cast<char>('0' + m % 10);
}

}  // namespace

void SunPosition(DayNumber t, double& lat, double& lon) {
  SunPositionWith(t, sunState.equinoxCount, lat, lon);
}

void AddEquinoxCorrection(DayNumber d) {
  if (sunState.equinoxCount < kMaxEquinoxes) sunState.equinoxCount++;
  double decl0 = 0, lon0 = 0;
  SunPositionWith(d, 0, decl0, lon0);
  sunState.equinoxTime[sunState.equinoxCount] = d;
  sunState.equinoxWeight[sunState.equinoxCount] = -decl0 / 30;
}

void SunriseSunsetText(double dayFraction, double sunLat, double sunLon, double homeLat,
                       double homeLon, std::string& text) {
  double D = sunLat * kDegToRad;
  double P = homeLat;
  double c;
  const bool pole = std::fabs(std::cos(P)) < 0.000001;
  if (pole) c = 2.0;
  else c = (sunState.sunAngleSin - std::sin(P) * std::sin(D)) / (std::cos(D) * std::cos(P));
  double h0;
  if (std::fabs(c) < 1) {
    if (std::fabs(c) > 0.000001) {
      double h = std::atan(std::sqrt(1 - c * c) / c) * kRadToDeg;
      h0 = h < 0 ? h + 180 : h;
    } else {
      h0 = 90;
    }
  } else if (pole) {
    // At a pole the sun keeps one altitude all day: +D at the north pole,
    // -D at the south.
    const double altitude = P > 0 ? D : -D;
    h0 = std::sin(altitude) > sunState.sunAngleSin ? 180 : 0;
  } else {
    // The sun's path never crosses the sunrise altitude: it stays above it
    // (c <= -1) or below it (c >= 1) all day.
    h0 = c <= -1 ? 180 : 0;
  }
  if (h0 < 0.1) {
    text.assign("Dark all day");
  } else if (h0 > 179.9) {
    text.assign("Light all day");
  } else {
    char riseSet[] = "Sun rise/set=hh:mm/hh:mm";
    EventTime(sunLon - h0, homeLon, dayFraction, riseSet + 13);
    EventTime(sunLon + h0, homeLon, dayFraction, riseSet + 19);
    text.assign(riseSet, sizeof riseSet - 1);
  }
}

std::string SunriseSunsetText(double dayFraction, double sunLat, double sunLon, double homeLat,
                              double homeLon) {
  std::string text;
  SunriseSunsetText(dayFraction, sunLat, sunLon, homeLat, homeLon, text);
  return text;
}
