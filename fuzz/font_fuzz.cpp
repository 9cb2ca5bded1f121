// Fuzz target: the font file loader and text drawing on any file contents.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/graphics.h"
#include "platform/platform.h"

// Loads the whole input as a font file into one of four slots, then draws up to 40 of the same
// bytes as text. The graphics set-up is done once per process, while the slot and memory limit are
// reset on each run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    InitGraphicsUnit();
    SetGraphicsDefaults();
    SetGraphicsMode(false);
    ready = true;
  }
  const int font = size ? data[0] & 3 : 1;
  SetFreeMemory(1 << 20);
  gd.romFontsPending = true;
  gd.fontIndex = static_cast<uint8_t>(font);
  FontGlyph(0, 0);  // built-in sets looked up
  gd.fontData[font] = nullptr;
  DataFile file;
  file.bytes.assign(data, data + size);
  file.open = true;
  try {
    LoadFontRecords(file, font);
    // x runs from -40 to 725 and y from -20 to 490, so text also starts beyond the 640x350
    // screen's edges.
    const int16_t x = size > 1 ? static_cast<int16_t>(data[1] * 3 - 40) : 0;
    const int16_t y = size > 2 ? static_cast<int16_t>(data[2] * 2 - 20) : 0;
    gd.textBackground = size > 3 ? data[3] : 255;
    std::string text(reinterpret_cast<const char*>(data), size < 40 ? size : 40);
    DrawText(x, y, text);
  } catch (const RunErrorException& e) {
    // Only run errors 100 and 203 are accepted endings.
    if (e.code != 100 && e.code != 203) __builtin_trap();
  }
  return 0;
}
