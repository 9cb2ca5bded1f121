// Moon position: the sub-lunar point from ERFA's lunar series.
#pragma once

#include "driver/state.h"

// Sub-lunar latitude and longitude in degrees (north and east positive,
// longitude in [-180, 180]) at universal time t.
void MoonPosition(DayNumber t, double& lat, double& lon);

// TT - UT in seconds in the given (fractional) year: observed values
// 1940-2025, the published predictions after, held at the table's ends.
double DeltaTSeconds(double year);
