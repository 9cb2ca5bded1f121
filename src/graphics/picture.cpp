// Pictures for the frontends: what the monitor shows, rendered by rows as
// palette indices or RGB, and the record of what was last handed out, so a
// frontend asks only for the rows that changed.
#include <bit>
#include <cstring>

#include "graphics/graphics.h"
#include "platform/platform.h"

namespace {

constexpr int kRowBytes = kPictureWidth / 8;
constexpr int kPictureBytes = kPictureHeight * kRowBytes;  // one plane of the shown picture
constexpr int kCellWidth = 8, kCellHeight = 14;            // text screen cells in pixels
constexpr uint32_t kOpaque = 0xFF000000u;

// What the hooks last rendered, to tell which rows changed since.
struct RenderedPicture {
  bool whole = false;                            // a whole picture was rendered since the start
  bool textMode = false;                         // ... in this mode
  uint32_t rgb[16] = {};                         // ... with these colours
  uint8_t planes[4][kPictureBytes] = {};         // graphics rows as last rendered
  ConsoleCell cells[kConsoleRows][kConsoleColumns] = {};  // text rows as last rendered
};

RenderedPicture rendered;

// [SECTION] Planes to pixels, 16 byte offsets (128 pixels) at a time
// A group's plane bits are addressed by plane k (0..3), byte offset i (0..15)
// and bit b (0..7), pixel 8 * i + 7 - b. The group sits in four vectors of 16
// bytes, one per plane (vector number k, byte i, bit b). SwapBits exchanges
// one bit of the vector number with one bit of b; unpacking two vectors
// moves a vector-number bit into the byte address. A few such steps leave
// the bits of one or two pixels in each byte, in pixel order. GCC/Clang
// vector extensions: SSE2 on any x86-64, NEON on ARM, words elsewhere.

using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Words16 = uint64_t __attribute__((vector_size(16)));  // the same 16 bytes as two 64-bit lanes, for shifts

constexpr int kGroupBytes = 16;                // byte offsets of a group; a row holds 5
constexpr int kGroupPixels = 8 * kGroupBytes;  // pixels of a group
static_assert(kRowBytes % kGroupBytes == 0);

Bytes16 Load16(const uint8_t* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Store16(uint8_t* p, Bytes16 v) { std::memcpy(p, &v, sizeof v); }

// Swaps a bit of the vector number (clear in a, set in b) with bit
// log2(kShift) of b: a's bits whose b has it set trade places with b's bits
// whose b has it clear. The masks keep every bit in its byte, so neither the
// 64-bit lanes of the shifts nor the machine's byte order matter.
template <int kShift>
void SwapBits(Bytes16& a, Bytes16& b) {
  static_assert(kShift == 1 || kShift == 2 || kShift == 4);
  constexpr uint64_t kClear = kShift == 1 ? 0x5555555555555555u : kShift == 2 ? 0x3333333333333333u : 0x0F0F0F0F0F0F0F0Fu;
  Words16 wa = std::bit_cast<Words16>(a), wb = std::bit_cast<Words16>(b);
  const Words16 t = ((wa >> kShift) ^ wb) & kClear;
  wb ^= t;
  wa ^= t << kShift;
  a = std::bit_cast<Bytes16>(wa), b = std::bit_cast<Bytes16>(wb);
}

// Interleaving of the low or high halves of two vectors by units of 1, 2 and
// 4 bytes, a's unit first.
Bytes16 Bytes1Low(Bytes16 a, Bytes16 b) {
  return __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}
Bytes16 Bytes1High(Bytes16 a, Bytes16 b) {
  return __builtin_shufflevector(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
}
Bytes16 Bytes2Low(Bytes16 a, Bytes16 b) {
  return __builtin_shufflevector(a, b, 0, 1, 16, 17, 2, 3, 18, 19, 4, 5, 20, 21, 6, 7, 22, 23);
}
Bytes16 Bytes2High(Bytes16 a, Bytes16 b) {
  return __builtin_shufflevector(a, b, 8, 9, 24, 25, 10, 11, 26, 27, 12, 13, 28, 29, 14, 15, 30, 31);
}
Bytes16 Bytes4Low(Bytes16 a, Bytes16 b) {
  return __builtin_shufflevector(a, b, 0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
}
Bytes16 Bytes4High(Bytes16 a, Bytes16 b) {
  return __builtin_shufflevector(a, b, 8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31);
}

// The four planes of the page on display, in locals of the loops.
struct PlanePointers {
  const uint8_t* plane[4];  // plane k's bytes
};

PlanePointers ShownPlanes() {
  PlanePointers p;
  for (int k = 0; k < 4; ++k) p.plane[k] = gd.planes[gd.shownPage][k];
  return p;
}

// A group in four vectors.
struct Group {
  Bytes16 q0, q1, q2, q3;  // by vector number (first the planes, then the bits of b swapped in)
};

// The 64 bytes of a group's vectors, q0 first.
void StoreGroup(const Group& g, uint8_t* out) {
  Store16(out, g.q0);
  Store16(out + sizeof(Bytes16), g.q1);
  Store16(out + 2 * sizeof(Bytes16), g.q2);
  Store16(out + 3 * sizeof(Bytes16), g.q3);
}

Group LoadGroup(const PlanePointers& p, int offset) {
  return Group{Load16(p.plane[0] + offset), Load16(p.plane[1] + offset), Load16(p.plane[2] + offset),
               Load16(p.plane[3] + offset)};
}

// Puts the bytes of a group whose vector number holds two bits u (high) and
// v (low) of b into pixel order: byte i of vector 2u + v goes to 4 * i +
// 2 * (1 - u) + 1 - v, as the pixels run against b.
Group InPixelOrder(const Group& g) {
  const Bytes16 x0 = Bytes1Low(g.q3, g.q2), x1 = Bytes1High(g.q3, g.q2);  // u = 1
  const Bytes16 y0 = Bytes1Low(g.q1, g.q0), y1 = Bytes1High(g.q1, g.q0);  // u = 0
  return Group{Bytes2Low(x0, y0), Bytes2High(x0, y0), Bytes2Low(x1, y1), Bytes2High(x1, y1)};
}

// Writes 4 offsets' bytes of nibble pairs (GroupIndices) as their 32 indices.
void StoreNibbles(Bytes16 pairs, uint8_t* out) {
  const Bytes16 left = std::bit_cast<Bytes16>(std::bit_cast<Words16>(pairs) >> 4) & 15;  // bit 2 of b set
  const Bytes16 right = pairs & 15;
  Store16(out, Bytes4Low(left, right));
  Store16(out + sizeof(Bytes16), Bytes4High(left, right));
}

// Writes the palette indices of the group at offset, 128 bytes.
void GroupIndices(const PlanePointers& p, int offset, uint8_t* out) {
  Group g = LoadGroup(p, offset);
  SwapBits<1>(g.q0, g.q1), SwapBits<1>(g.q2, g.q3);  // plane bit 0 <-> bit 0 of b
  SwapBits<2>(g.q0, g.q2), SwapBits<2>(g.q1, g.q3);  // plane bit 1 <-> bit 1 of b
  // Each byte holds two pixels' indices, the nibble by bit 2 of b.
  g = InPixelOrder(g);
  StoreNibbles(g.q0, out);
  StoreNibbles(g.q1, out + 2 * sizeof(Bytes16));
  StoreNibbles(g.q2, out + 4 * sizeof(Bytes16));
  StoreNibbles(g.q3, out + 6 * sizeof(Bytes16));
}

// The 64 pair codes of the group at offset, in pixel order: a byte for two
// neighbouring pixels, plane k's bit of the left one at bit PairBit(k, 0),
// of the right one at PairBit(k, 1).
Group GroupPairCodes(const PlanePointers& p, int offset) {
  Group g = LoadGroup(p, offset);
  SwapBits<2>(g.q0, g.q1), SwapBits<2>(g.q2, g.q3);  // plane bit 0 <-> bit 1 of b
  SwapBits<4>(g.q0, g.q2), SwapBits<4>(g.q1, g.q3);  // plane bit 1 <-> bit 2 of b
  return InPixelOrder(g);
}

constexpr int PairBit(int plane, int right) { return 4 * (plane >> 1) + 2 * (plane & 1) + 1 - right; }

// The palette indices of the two pixels of each pair code.
struct PairIndexTable {
  uint8_t left[256], right[256];  // by pair code
};

constexpr PairIndexTable MakePairIndexTable() {
  PairIndexTable t{};
  for (int code = 0; code < 256; ++code)
    for (int k = 0; k < 4; ++k) {
      t.left[code] |= static_cast<uint8_t>(((code >> PairBit(k, 0)) & 1) << k);
      t.right[code] |= static_cast<uint8_t>(((code >> PairBit(k, 1)) & 1) << k);
    }
  return t;
}

constexpr PairIndexTable kPairIndices = MakePairIndexTable();

// Writes the 2 * count pixels of count pair codes, four pixels a store,
// through pairs (the two opaque pixels of each code, in memory order). Codes
// read a byte at a time from memory do as well as codes shifted out of words
// and better than vector lanes moved out one by one or the compiler's
// vectorised form of this loop.
void StorePairs(const uint8_t* codes, int count, const uint64_t* pairs, uint32_t* pixel) {
  for (int n = 0; n < count; n += 2, pixel += 4) {
    const Words16 four = {pairs[codes[n]], pairs[codes[n + 1]]};
    std::memcpy(pixel, &four, sizeof four);
  }
}

// Row y of the text screen in the 8x14 character set as palette indices.
void TextRowIndices(int y, uint8_t* out) {
  const ConsoleScreen& screen = Console();
  const int row = y / kCellHeight, glyphRow = y % kCellHeight;
  for (int col = 0; col < kConsoleColumns; ++col, out += kCellWidth) {
    const ConsoleCell cell = screen.cells[row][col];
    const uint8_t fg = cell.attribute & 15, bg = cell.attribute >> 4;
    const uint8_t bits = kRomFont8x14[cell.character * kCellHeight + glyphRow];
    for (int i = 0; i < kCellWidth; ++i) out[i] = (bits >> (7 - i)) & 1 ? fg : bg;
  }
}

void CurrentPalette(uint32_t* rgb16) {
  for (int c = 0; c < 16; ++c) rgb16[c] = EgaColourRgb(gd.loadedPalette[c] & 63);
}

bool TextModeShown() { return gd.textMode; }

// Whether picture row y differs from the rendered record.
bool RowChanged(int y) {
  if (gd.textMode) {
    const int row = y / kCellHeight;
    return std::memcmp(Console().cells[row], rendered.cells[row], sizeof rendered.cells[row]) != 0;
  }
  for (int plane = 0; plane < 4; ++plane)
    if (std::memcmp(&gd.planes[gd.shownPage][plane][y * kRowBytes], &rendered.planes[plane][y * kRowBytes],
                    kRowBytes) != 0)
      return true;
  return false;
}

bool ChangedRows(int& first, int& last) {
  uint32_t rgb[16];
  CurrentPalette(rgb);
  if (!rendered.whole || rendered.textMode != gd.textMode || std::memcmp(rgb, rendered.rgb, sizeof rgb) != 0) {
    first = 0, last = kPictureHeight - 1;
    return true;
  }
  // A text row changes all 14 of its picture rows at once.
  const int step = gd.textMode ? kCellHeight : 1;
  first = -1;
  for (int y = 0; y < kPictureHeight; y += step)
    if (RowChanged(y)) {
      if (first < 0) first = y;
      last = y + step - 1;
    }
  return first >= 0;
}

// Notes rows first..last as rendered now.
void RecordRows(int first, int last) {
  if (gd.textMode) {
    for (int row = first / kCellHeight; row <= last / kCellHeight; ++row)
      std::memcpy(rendered.cells[row], Console().cells[row], sizeof rendered.cells[row]);
  } else {
    for (int plane = 0; plane < 4; ++plane)
      std::memcpy(&rendered.planes[plane][first * kRowBytes], &gd.planes[gd.shownPage][plane][first * kRowBytes],
                  size_t(last - first + 1) * kRowBytes);
  }
  if (first == 0 && last == kPictureHeight - 1) {
    rendered.whole = true;
    rendered.textMode = gd.textMode;
    CurrentPalette(rendered.rgb);
  }
}

void RenderRows(int first, int last, uint32_t* out) {
  uint32_t rgb[16];
  CurrentPalette(rgb);
  if (gd.textMode) {
    // Through a line of indices: the text screen changes seldom.
    uint8_t indices[kPictureWidth];
    for (int y = first; y <= last; ++y) {
      TextRowIndices(y, indices);
      uint32_t* row = out + size_t(y - first) * kPictureWidth;
      for (int x = 0; x < kPictureWidth; ++x) row[x] = kOpaque | rgb[indices[x] & 15];
    }
  } else {
    // Two opaque pixels a look-up.
    uint64_t pairs[256];
    for (int code = 0; code < 256; ++code) {
      const uint32_t two[2] = {kOpaque | rgb[kPairIndices.left[code]], kOpaque | rgb[kPairIndices.right[code]]};
      std::memcpy(&pairs[code], two, sizeof two);
    }
    // A row's codes first, then its pixels: two tight loops beat one that
    // mixes the vector work with the look-ups.
    const PlanePointers planes = ShownPlanes();
    uint32_t* pixel = out;
    for (int y = first; y <= last; ++y, pixel += kPictureWidth) {
      uint8_t codes[kPictureWidth / 2];
      for (int group = 0; group < kRowBytes / kGroupBytes; ++group)
        StoreGroup(GroupPairCodes(planes, y * kRowBytes + group * kGroupBytes), codes + group * kGroupPixels / 2);
      StorePairs(codes, kPictureWidth / 2, pairs, pixel);
    }
  }
  RecordRows(first, last);
}

}  // namespace

void RenderShownRows(int first, int last, uint8_t* indices) {
  if (gd.textMode) {
    for (int y = first; y <= last; ++y) TextRowIndices(y, indices + (y - first) * kPictureWidth);
    return;
  }
  const PlanePointers planes = ShownPlanes();
  uint8_t* out = indices;
  for (int offset = first * kRowBytes; offset < (last + 1) * kRowBytes; offset += kGroupBytes, out += kGroupPixels)
    GroupIndices(planes, offset, out);
}

void InstallPictureSource() {
  rendered.whole = false;
  InstallPictureHooks(PictureHooks{TextModeShown, CurrentPalette, ChangedRows, RenderRows});
}
