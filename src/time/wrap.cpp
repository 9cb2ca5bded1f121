// Longitude wrap into the current map's window (kept apart: it reads the map projection).
#include "map/projection.h"
#include "time/trig.h"

void WrapToMapWindow(double& lon) { WrapToMapWindow(lon, proj.wrapLow, proj.wrapHigh); }
