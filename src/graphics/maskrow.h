// Mask rows: one screen row drawn through a one-bit-per-pixel mask, the
// form in which the twilight bands and their dither patterns arrive.
#pragma once
#include <cstdint>

// Bytes in a row mask: bit 7 of byte 0 is pixel 0, bit 0 of byte 79 pixel 639.
constexpr int kMaskRowBytes = 80;

// Combines drawColour under combineMode into the pixels of row y whose bit is
// set in mask (kMaskRowBytes bytes), on the planes of planeMask; a row off
// the screen draws nothing.
void DrawMaskRow(int16_t y, const uint8_t* mask);
