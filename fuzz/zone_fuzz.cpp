// Fuzz target: ZONE, TZONE and EQUI lines and the field splitter on any text,
// then every defined zone asked for its offset and name at a few instants.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/fields.h"
#include "config/params.h"
#include "config/zones.h"
#include "time/calendar.h"
#include "time/sun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The zone table and the corrections accumulate over a run, as in the
  // program; start afresh now and then so both the full and the empty table
  // are exercised.
  static int runs = 0;
  if (runs++ % 200 == 0) {
    ClearZones();
    sunState = SunState{};
  }
  std::string line(reinterpret_cast<const char*>(data), size < 80 ? size : 80);
  SplitFields(line);
  DefineZone(line);
  DefineTzZone(line);
  AddEquinoxCorrection(EquinoxInstant(line));
  FindZone(line);
  for (int i = 0; i <= zones.zoneCount; i++)
    for (DayNumber d : {1.0, 16120.5, 34000.25, 56978.9}) {
      ZoneOffset(zones.zoneTable[i], d);
      ZoneName(zones.zoneTable[i], d);
    }
  for (int k = 1; k <= sunState.equinoxCount; k++) FormatDateTime(sunState.equinoxTime[k]);
  double lat, lon;
  SunPosition(16150.6, lat, lon);
  return 0;
}
