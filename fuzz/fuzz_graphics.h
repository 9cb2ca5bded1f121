// Fuzz targets' shared start: the angle factors, the trig tables and the
// adapter in its graphics mode, set up once per process.
#pragma once
#include "graphics/graphics.h"
#include "time/trig.h"

// The program's angle factors and tables and a graphics screen, on the first call only.
inline void StartGraphicsOnce() {
  static const bool ready = [] {
    BuildTrigTables();
    InitGraphicsUnit();
    SetGraphicsDefaults();
    SetGraphicsMode(false);
    return true;
  }();
  (void)ready;
}
