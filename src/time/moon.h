// Moon position: the sub-lunar point from ERFA's lunar series.
#pragma once

#include "time/calendar.h"

// Sub-lunar latitude and longitude in degrees (north and east positive,
// longitude in [-180, 180]) at universal time t.
void MoonPosition(DayNumber t, double& lat, double& lon);
