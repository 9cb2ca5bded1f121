// Fuzz target: the desktop names of XDG_CURRENT_DESKTOP as --wallpaper reads
// them, for any text (the first byte picks the displays present).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/backend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string desktops(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string setter = WallpaperSetterTitle(desktops, data[0] & 1, data[0] & 2);
  if (setter.empty() && (data[0] & 3) != 0) __builtin_trap();  // a display always has a way
  return 0;
}
