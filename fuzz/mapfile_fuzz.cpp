// Fuzz target: a map file of any bytes through LoadMap, in the heap and the
// video-page staging modes (decoding, block sizes and the trailer). The file
// is served from memory; the adapter stays in graphics mode between runs.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "config/settings.h"
#include "fuzz_graphics.h"
#include "graphics/graphics.h"
#include "map/mapfile.h"
#include "map/projection.h"
#include "platform/backend.h"
#include "time/trig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartGraphicsOnce();
  SetMemoryFile("Map9.EGA", data, size);
  gd.fullColourMap = false;
  std::memcpy(screenPalette, kInitialScreenPalette, sizeof screenPalette);
  ResetMapFileState();
  SetFreeMemory(size > 0 && (data[0] & 1) ? 30000 : 400000);
  settings.useVideoRam = size > 1 ? data[1] & 1 : 0;
  settings.hideChanges = size > 2 ? data[2] & 1 : 0;
  settings.showMn = 1;
  settings.mapNumber = 9;
  try {
    LoadMap();
  } catch (const RunErrorException&) {
    // Short files and blocks too large for staging end the program.
  }
  return 0;
}
