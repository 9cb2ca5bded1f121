// Fuzz target: the polar terminator and its flood fill on a polar map of any
// bounds, at any instant (the sun taken from the clock's day number) and in
// either style, checked against the page: nothing outside plane 3 changes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_graphics.h"
#include "graphics/graphics.h"
#include "map/projection.h"
#include "map/terminator.h"
#include "platform/backend.h"
#include "time/sun.h"
#include "time/trig.h"

namespace {

// A real from 8 input bytes, or the fallback when there are too few or the
// bits are no finite number.
double RealAt(const uint8_t* data, size_t size, size_t at, double fallback) {
  if (at + 8 > size) return fallback;
  double v;
  std::memcpy(&v, data + at, 8);
  return std::isfinite(v) ? v : fallback;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartGraphicsOnce();
  if (size < 1) return 0;
  // Byte 0: north or south polar, style; then top, bottom (degrees) and the
  // instant (days since 1945) as reals.
  const bool north = data[0] & 1;
  const bool reversed = data[0] & 2;
  proj = MapProjection{};
  proj.isPolar = 1;
  proj.topLat = RealAt(data, size, 1, north ? 90 : 0);
  proj.bottomLat = RealAt(data, size, 9, north ? 0 : -90);
  proj.westLon = -180;
  proj.eastLon = 180;
  proj.wrapLow = -180;
  proj.wrapHigh = 180;
  // As the map loader does: bounds without extent or beyond any written
  // number are not a map.
  if (proj.topLat == proj.bottomLat || std::fabs(proj.topLat) > 1e6 || std::fabs(proj.bottomLat) > 1e6) return 0;
  ComputeMapScales();
  const double instant = std::fmod(RealAt(data, size, 17, 16000.5), 60000.0);
  double sunLat, sunLon;
  SunPosition(instant, sunLat, sunLon);

  sunState = SunState{};
  gd.drawPage = 0;
  for (int k = 0; k < 3; ++k) std::memset(gd.planes[0][k], 0x5A + k, kPlaneBytes);
  std::memset(gd.planes[0][3], 0, kPlaneBytes);
  keyTailMark = KeyTail();
  try {
    DrawDaylightPolar(sunLat, sunLon, reversed);
  } catch (const RunErrorException& e) {
    if (e.code != 202 && e.code != 203) __builtin_trap();  // a fill seed overflow is a run-time error
  }
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < kPlaneBytes; ++i)
      if (gd.planes[0][k][i] != 0x5A + k) __builtin_trap();
  return 0;
}
