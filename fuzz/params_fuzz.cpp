// Fuzz target: InterpretParameter on any text of up to 80 characters, from a
// clean program state each time.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "config/params.h"
#include "driver/state.h"
#include "graphics/graphics.h"
#include "platform/backend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ClearProgramState();
  ResetPlatformState();  // no key script: the editor and prompts read empty lines
  g.mainMapNumber = 1;
  g.zoneTable[0] = ZoneRecord{"GMT", "GMT", "GMT", 0, 0, 0, 0, ""};
  g.pcZone = g.zoneTable[0];
  g.displayZone = g.zoneTable[0];
  std::memcpy(screenPalette, kInitialScreenPalette, sizeof(Palette));
  g.paramText.assign(reinterpret_cast<const char*>(data), size < 80 ? size : 80);
  InterpretParameter();
  return 0;
}
