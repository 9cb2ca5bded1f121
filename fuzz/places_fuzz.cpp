// Fuzz target: a place file of any bytes (served from memory) through
// DrawPlaces on a world map: the zone header, the records with their options
// and the label placement that draws them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "config/settings.h"
#include "config/zones.h"
#include "fuzz_graphics.h"
#include "graphics/graphics.h"
#include "map/projection.h"
#include "places/places.h"
#include "places/redraw.h"
#include "platform/backend.h"
#include "time/trig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartGraphicsOnce();
  zones.zoneTable[0] = ZoneRecord{"GMT", "GMT", "GMT", 0, 0, 0, 0, ""};
  zones.zoneCount = 0;
  for (const char* zone : {"ZONE LONDON GMT 0 BST 1", "ZONE EST EST -5 EDT -4", "ZONE CET CET 1", "ZONE JST JST 9"})
    DefineZone(zone);
  zones.pcZone = zones.zoneTable[0];
  zones.displayZone = zones.zoneTable[0];
  // Byte 0 chooses names and markers; the whole input is the file.
  settings.placesOn = size > 0 ? data[0] & 1 : 1;
  settings.markersOn = size > 0 ? (data[0] >> 1) & 1 : 1;
  settings.legendMode = 4;
  settings.mapNumber = 1;
  proj = MapProjection{};
  proj.topLat = 90, proj.bottomLat = -90, proj.westLon = -180, proj.eastLon = 180;
  proj.wrapLow = -180, proj.wrapHigh = 180;
  ComputeMapScales();
  ClearPlaces();
  redraw = RedrawState{};
  redraw.mapAreaBottom = MapAreaBottom(settings.legendMode);
  gd.fontIndex = 2;
  gd.drawColour = 15;
  gd.drawPage = 0;
  SetFreeMemory(1 << 20);
  SetMemoryFile("dayglobe.dat", data, size);
  try {
    DrawPlaces();
  } catch (const RunErrorException& e) {
    if (e.code != 2 && e.code != 100 && e.code != 203) __builtin_trap();  // a font file it cannot read
  }
  if (places.placeCount < 0 || places.placeCount > kMaxPlaces) __builtin_trap();
  return 0;
}
