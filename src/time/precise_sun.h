// The accurate sun (PRECISE): the sub-solar point from the IAU's standard routines, and sunrise and
// sunset as the day's events.
#pragma once
#include <string>

#include "time/calendar.h"

// TT - UT1 in seconds at universal time t, from a yearly table (held at its
// first value before 1945 and at its last value after it ends).
double DeltaTSeconds(DayNumber t);

// Julian date of a DayNumber (1.0 is 1 January 1945 00:00, JD 2431456.5).
constexpr double kJulianDateOfDayZero = 2431455.5;

// Apparent geocentric right ascension and declination of the sun (radians,
// true equator and equinox of date) and the Greenwich apparent sidereal time
// (radians, 0..2 pi) at universal time t, each evaluated in full: Earth's
// position and velocity, light time, aberration, IAU 2006/2000A
// precession-nutation. UT1 is taken to be t, TT = t + DeltaTSeconds(t).
void ApparentSunFull(DayNumber t, double& rightAscension, double& declination,
                     double& siderealTime);

// Sub-solar latitude and longitude in degrees (north and east positive,
// longitude in [-180, 180]) at universal time t: the apparent declination, and
// the right ascension less the apparent sidereal time. Interpolated between
// full evaluations a TT day apart (held in a small cache), within 0.0001 degree
// of ApparentSunFull. A t that is not a finite day number of this era falls
// back to SunPosition.
void PreciseSunPosition(DayNumber t, double& lat, double& lon);

// The legend's rise/set text for the home place (radians) on the calendar day
// of legendTime (the display zone's clock, legendTime - universalTime its
// offset): "Sun rise/set=hh:mm/hh:mm" with the first rising and the first
// setting of that day, "--:--" for one that does not happen, else "Light all
// day" or "Dark all day". An event is where the sun's geometric altitude
// crosses the angle whose sine is sunState.sunAngleSin. Kept while the day, the place
// and the angle stay the same; text keeps its buffer (24 characters).
void PreciseSunriseSunsetText(DayNumber legendTime, DayNumber universalTime, double homeLat,
                              double homeLon, std::string& text);

// Universal times of the first rising and the first setting in the universal
// time span [start, start + 1); a missing event is NaN. aboveAtStart tells
// whether the sun is above the angle at start.
void PreciseRiseSetEvents(DayNumber start, double homeLat, double homeLon, double& rise,
                          double& set, bool& aboveAtStart);

// Empties the caches of full evaluations and of the rise/set text.
void ResetPreciseSun();
