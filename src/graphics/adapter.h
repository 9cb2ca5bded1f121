// The emulated adapter's write path: one byte of a page combined with a
// colour under a function and a bit mask, on a set of planes.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "graphics/graphics.h"

// Eight plane bytes as a 64-bit word in pixel order (the leftmost pixel in
// the top bit), and back: the word-at-a-time loops of text and fill.
constexpr int kPixelWordBytes = 8;
inline uint64_t LoadPixelOrder(const uint8_t* bytes) {
  uint64_t w;
  std::memcpy(&w, bytes, kPixelWordBytes);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  return w;
}
inline void StorePixelOrder(uint8_t* bytes, uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  std::memcpy(bytes, &w, kPixelWordBytes);
}

// Every function (replace, AND, OR, XOR) with a fixed colour bit turns an old
// plane byte b into (b AND keep) XOR flip: replace 0/c, AND c/0, OR ~c/c,
// XOR FFh/c, with c the colour bit spread over the byte (00h or FFh). A write
// prepares this per plane once, then combines each byte branch-free.
struct PlaneWrite {
  int page;             // the page written
  int count;            // selected planes
  uint8_t plane[4];     // their numbers
  uint8_t keep[4];      // per plane: the bits of the old byte that survive
  uint8_t flip[4];      // per plane: the bits then inverted
};

// keep and flip of function mode for colour bit c (00h or FFh).
inline uint8_t KeepBits(uint8_t mode, uint8_t c) {
  switch (mode) {
    case kCombineAnd: return c;
    case kCombineOr: return static_cast<uint8_t>(~c);
    case kCombineXor: return 0xFF;
    default: return 0x00;
  }
}
// The flip bits of function mode for colour bit c.
inline uint8_t FlipBits(uint8_t mode, uint8_t c) { return mode == kCombineAnd ? 0x00 : c; }

// The write of colour under function mode (0, 8, 16, 24; other values
// replace) on the planes of planes (low 4 bits) of page.
inline PlaneWrite MakePlaneWrite(int page, uint8_t colour, uint8_t mode, uint8_t planes) {
  // Each array is gathered in a register and stored whole: a later read of
  // the whole array then finds it in one store (after byte stores it would
  // wait for them to reach the cache).
  uint32_t plane = 0, keep = 0, flip = 0;
  int count = 0;
  for (int k = 0; k < 4; ++k) {
    if (!(planes & (1 << k))) continue;
    const uint8_t c = (colour >> k) & 1 ? 0xFF : 0x00;
    const int shift = 8 * (std::endian::native == std::endian::little ? count : 3 - count);
    plane |= uint32_t{static_cast<uint8_t>(k)} << shift;
    keep |= uint32_t{KeepBits(mode, c)} << shift;
    flip |= uint32_t{FlipBits(mode, c)} << shift;
    ++count;
  }
  PlaneWrite w;
  w.page = page;
  w.count = count;
  std::memcpy(w.plane, &plane, sizeof w.plane);
  std::memcpy(w.keep, &keep, sizeof w.keep);
  std::memcpy(w.flip, &flip, sizeof w.flip);
  return w;
}

// The write of the state in force (set/reset, function, map mask) on the
// drawing page.
inline PlaneWrite ActiveWrite() {
  return MakePlaneWrite(gd.drawPage, gd.activeColour, gd.activeMode, gd.activeMask);
}

// Combines the write into the pixels of bitMask in byte offset.
inline void WritePlanes(const PlaneWrite& w, int offset, uint8_t bitMask) {
  for (int i = 0; i < w.count; ++i) {
    uint8_t& b = gd.planes[w.page][w.plane[i]][offset];
    b = static_cast<uint8_t>((b & ~bitMask) | (((b & w.keep[i]) ^ w.flip[i]) & bitMask));
  }
}

// Combines colour into the pixels of bitMask in byte offset of page, on
// the planes of planes (low 4 bits), with function mode (0, 8, 16, 24): the
// single-byte form, for writes too short to prepare.
inline void WriteByte(int page, int offset, uint8_t bitMask, uint8_t colour, uint8_t mode,
                      uint8_t planes) {
  for (int k = 0; k < 4; ++k) {
    if (!(planes & (1 << k))) continue;
    uint8_t& b = gd.planes[page][k][offset];
    const uint8_t c = (colour >> k) & 1 ? 0xFF : 0x00;
    b = static_cast<uint8_t>((b & ~bitMask) | (((b & KeepBits(mode, c)) ^ FlipBits(mode, c)) & bitMask));
  }
}

// The same with the state in force on the drawing page.
inline void WriteActive(int offset, uint8_t bitMask) {
  WriteByte(gd.drawPage, offset, bitMask, gd.activeColour, gd.activeMode, gd.activeMask);
}

// Colour-compare read prepared per plane: a pixel matches when each
// compared plane's bit equals the colour's, that is when the byte XOR
// (NOT colour bit) has it set.
struct PlaneCompare {
  int page;             // the page read
  int count;            // compared planes
  uint8_t plane[4];     // their numbers
  uint8_t invert[4];    // per plane: NOT the colour's bit, spread over the byte
};

// The colour-compare read of colour on the planes of planes (low 4 bits) of page.
inline PlaneCompare MakePlaneCompare(int page, uint8_t colour, uint8_t planes) {
  PlaneCompare c{};
  c.page = page;
  for (int k = 0; k < 4; ++k) {
    if (!(planes & (1 << k))) continue;
    c.plane[c.count] = static_cast<uint8_t>(k);
    c.invert[c.count] = (colour >> k) & 1 ? 0x00 : 0xFF;
    ++c.count;
  }
  return c;
}

// The pixels of byte offset that match.
inline uint8_t CompareBytes(const PlaneCompare& c, int offset) {
  uint8_t m = 0xFF;
  for (int i = 0; i < c.count; ++i) m &= gd.planes[c.page][c.plane[i]][offset] ^ c.invert[i];
  return m;
}

// Colour-compare read: the pixels of byte offset of page whose bits in
// planes equal those of colour (EGA read mode 1).
inline uint8_t CompareByte(int page, int offset, uint8_t colour, uint8_t planes) {
  uint8_t m = 0xFF;
  for (int k = 0; k < 4; ++k) {
    if (!(planes & (1 << k))) continue;
    const uint8_t b = gd.planes[page][k][offset];
    m &= (colour >> k) & 1 ? b : static_cast<uint8_t>(~b);
  }
  return m;
}

// Sixteen plane bytes as one vector word, for the whole-row and whole-page
// loops: the compiler keeps it in a vector register and does each operation
// on all sixteen bytes at once. Loaded and stored with memcpy.
typedef uint8_t PlaneVector __attribute__((vector_size(16)));
constexpr int kPlaneVectorBytes = sizeof(PlaneVector);
