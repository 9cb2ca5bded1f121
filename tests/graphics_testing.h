// Shared set-up for the graphics tests: a cleared device in graphics mode and
// pixel lists read back from a page.
#pragma once
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "graphics/graphics.h"
#include "platform/platform.h"

using PixelList = std::vector<std::pair<int, int>>;  // (x, y), row by row

// Graphics mode, both pages clear, page 0 drawn and shown, drawing defaults.
inline void SetUpGraphicsTest() {
  InitGraphicsUnit();
  SetGraphicsDefaults();
  gd.graphicsActive = false;
  gd.pagesRecorded = false;
  gd.fullColourMap = false;
  SetGraphicsMode(false);
  std::memset(gd.planes, 0, sizeof gd.planes);
}

// Pixels of page whose colour is not 0, in row order.
inline PixelList SetPixels(int page = 0) {
  PixelList out;
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x)
      if (PixelColour(page, x, y)) out.push_back({x, y});
  return out;
}

// The picture bytes (0..27999) of all four planes of page equal those saved.
inline bool PagesEqual(int page, const uint8_t (&saved)[4][kPlaneBytes]) {
  for (int k = 0; k < 4; ++k)
    if (std::memcmp(gd.planes[page][k], saved[k], 28000) != 0) return false;
  return true;
}

// A page filled with a fixed pseudo-random picture.
inline void FillPattern(int page, unsigned seed = 12345) {
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < kPlaneBytes; ++i) {
      seed = seed * 1103515245u + 12345u;
      gd.planes[page][k][i] = static_cast<uint8_t>(seed >> 16);
    }
}
