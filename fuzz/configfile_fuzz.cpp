// Fuzz target: the configuration file's line loop over any file content,
// fed from memory as an open file.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "config/configfile.h"
#include "config/settings.h"
#include "config/zones.h"
#include "graphics/graphics.h"
#include "platform/backend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ClearSettings();
  ClearZones();
  ResetPlatformState();
  settings.mainMapNumber = 1;
  zones.zoneTable[0] = ZoneRecord{"GMT", "GMT", "GMT", 0, 0, 0, 0, ""};
  zones.pcZone = zones.zoneTable[0];
  zones.displayZone = zones.zoneTable[0];
  std::memcpy(screenPalette, kInitialScreenPalette, sizeof(Palette));
  DataFile file;
  file.bytes.assign(data, data + size);
  file.open = true;
  InterpretConfigurationLines(file);
  return 0;
}
