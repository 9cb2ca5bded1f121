// The emulated adapter's write path: one byte of a page combined with a
// colour under a function and a bit mask, on a set of planes.
#pragma once
#include "graphics/graphics.h"

// Combines colour into the pixels of bitMask in byte offset of page, on
// the planes of planes (low 4 bits), with function mode (0, 8, 16, 24).
inline void WriteByte(int page, int offset, uint8_t bitMask, uint8_t colour, uint8_t mode,
                      uint8_t planes) {
  for (int k = 0; k < 4; ++k) {
    if (!(planes & (1 << k))) continue;
    uint8_t& b = gd.planes[page][k][offset];
    uint8_t c = (colour >> k) & 1 ? 0xFF : 0x00;
    uint8_t v;
    switch (mode) {
      case 8: v = c & b; break;
      case 16: v = c | b; break;
      case 24: v = c ^ b; break;
      default: v = c; break;
    }
    b = static_cast<uint8_t>((b & ~bitMask) | (v & bitMask));
  }
}

// The same with the state in force (set/reset, function, map mask) on the
// drawing page.
inline void WriteActive(int offset, uint8_t bitMask) {
  WriteByte(gd.drawPage, offset, bitMask, gd.activeColour, gd.activeMode, gd.activeMask);
}

// Colour-compare read: the pixels of byte offset of page whose bits in
// planes equal those of colour (EGA read mode 1).
inline uint8_t CompareByte(int page, int offset, uint8_t colour, uint8_t planes) {
  uint8_t m = 0xFF;
  for (int k = 0; k < 4; ++k) {
    if (!(planes & (1 << k))) continue;
    uint8_t b = gd.planes[page][k][offset];
    m &= (colour >> k) & 1 ? b : static_cast<uint8_t>(~b);
  }
  return m;
}
