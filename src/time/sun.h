// Sun position and sunrise/sunset: the sub-solar point, EQUI corrections, the legend's rise/set text.
#pragma once
#include <cstdint>
#include <string>

#include "time/calendar.h"

constexpr int kMaxEquinoxes = 20;  // EQUI corrections kept

// Polynomial coefficients in the fraction of the year, highest power first.
extern const double declinationCoefficients[13];  // degrees
extern const double sunTimeCoefficients[13];      // minutes of time

// The sun's altitude at sunrise and sunset when SUNA does not set it.
constexpr double kSunAngleSinDefault = -0.0145438976515827;  // sine of -50 arc minutes

// The sun's settings: the sunrise altitude (SUNA), and the equinox
// corrections given with EQUI, which accumulate for the whole run.
struct SunState {
  double sunAngleSin = kSunAngleSinDefault;    // sine of the sun's altitude at sunrise and sunset
  int16_t equinoxCount;                        // corrections 1..equinoxCount in force
  DayNumber equinoxTime[kMaxEquinoxes + 1];    // instant of zero declination (UT), 1-based
  double equinoxWeight[kMaxEquinoxes + 1];     // degrees per day, 1-based
};
extern SunState sunState;

// Sub-solar latitude and longitude in degrees (north and east positive,
// longitude in [-180, 180]) at universal time t.
void SunPosition(DayNumber t, double& lat, double& lon);

// Makes the declination exactly 0 at universal time instant, fading out over
// 30 days each side; with kMaxEquinoxes in force the last one is replaced.
void AddEquinoxCorrection(DayNumber instant);

// "Dark all day", "Light all day" or "Sun rise/set=hh:mm/hh:mm" for the home
// place (radians) with the sun at sunLat, sunLon (degrees), dayFraction the
// time of day of the legend clock. Reads sunState.sunAngleSin, kDegToRad, kRadToDeg.
std::string SunriseSunsetText(double dayFraction, double sunLat, double sunLon,
                              double homeLat, double homeLon);
// The same text assigned to text, which keeps its buffer when that is big
// enough (24 characters).
void SunriseSunsetText(double dayFraction, double sunLat, double sunLon, double homeLat,
                       double homeLon, std::string& text);
