// Fuzz target: a map file of any bytes through LoadMap, in the heap and the
// video-page staging modes (decoding, block sizes and the trailer).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "driver/state.h"
#include "graphics/graphics.h"
#include "map/mapfile.h"
#include "map/projection.h"
#include "platform/platform.h"
#include "time/trig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    // Map files are looked up in the current folder first.
    std::string path = "/tmp/dg_mapfile_fuzz_" + std::to_string(getpid());
    std::filesystem::create_directories(path);
    std::filesystem::current_path(path);
    return path;
  }();
  {
    std::ofstream out("Map9.EGA", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ClearProgramState();
  g.degToRad = 0.017453292519943295;
  g.radToDeg = 57.29577951308232;
  BuildTrigTables();
  SetGraphicsDefaults();
  gd.graphicsActive = false;
  gd.fullColourMap = false;
  std::memcpy(screenPalette, kInitialScreenPalette, sizeof screenPalette);
  ResetMapFileState();
  SetFreeMemory(size > 0 && (data[0] & 1) ? 30000 : 400000);
  g.useVideoRam = size > 1 ? data[1] & 1 : 0;
  g.hideChanges = size > 2 ? data[2] & 1 : 0;
  g.showMn = 1;
  g.mapNumber = 9;
  try {
    LoadMap();
  } catch (const RunErrorException&) {
    // Short files and blocks too large for staging end the program.
  }
  return 0;
}
