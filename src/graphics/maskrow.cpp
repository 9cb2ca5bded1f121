// Mask rows: a screen row combined byte by byte under a pixel mask.
#include "graphics/maskrow.h"

#include <cstring>

#include "graphics/adapter.h"
#include "graphics/graphics.h"

void DrawMaskRow(int16_t y, const uint8_t* mask) {
  SetDrawMode(kKeepMode, kKeepColour);
  if (y < 0 || y > gd.maxY) return;
  const PlaneWrite w = ActiveWrite();
  const int row = gd.rowOffset[y];
  // A copy the plane cannot alias, so that the loop runs a vector at a time.
  uint8_t m[kMaskRowBytes];
  std::memcpy(m, mask, sizeof m);
  for (int i = 0; i < w.count; ++i) {
    uint8_t* p = gd.planes[w.page][w.plane[i]] + row;
    const uint8_t keep = w.keep[i], flip = w.flip[i];
    for (int b = 0; b < kMaskRowBytes; ++b)
      p[b] = static_cast<uint8_t>((p[b] & ~m[b]) | (((p[b] & keep) ^ flip) & m[b]));
  }
}
