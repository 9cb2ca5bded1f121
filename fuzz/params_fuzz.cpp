// Fuzz target: InterpretParameter on any text of up to 80 characters, from a
// clean program state each time.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "config/params.h"
#include "config/settings.h"
#include "config/zones.h"
#include "graphics/graphics.h"
#include "platform/backend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ClearSettings();
  ClearZones();
  ResetPlatformState();  // no key script: the editor and prompts read empty lines
  settings.mainMapNumber = 1;
  zones.zoneTable[0] = ZoneRecord{"GMT", "GMT", "GMT", 0, 0, 0, 0, ""};
  zones.pcZone = zones.zoneTable[0];
  zones.displayZone = zones.zoneTable[0];
  std::memcpy(screenPalette, kInitialScreenPalette, sizeof(Palette));
  InterpretParameter(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
