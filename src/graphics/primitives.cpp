// Drawing primitives: pixels, lines, ellipses, spans and the colour test.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/adapter.h"
#include "graphics/graphics.h"
#include "platform/platform.h"

// One pixel with a prepared write; pixels off the screen are dropped.
static inline void Plot(const PlaneWrite& w, int16_t x, int16_t y) {
  if (static_cast<uint16_t>(x) > static_cast<uint16_t>(gd.maxX) ||
      static_cast<uint16_t>(y) > static_cast<uint16_t>(gd.maxY))
    return;
  WritePlanes(w, gd.rowOffset[y] + (x >> 3), static_cast<uint8_t>(0x80 >> (x & 7)));
}

void PlotPixel(int16_t x, int16_t y) {
  if (static_cast<uint16_t>(x) > static_cast<uint16_t>(gd.maxX) ||
      static_cast<uint16_t>(y) > static_cast<uint16_t>(gd.maxY))
    return;
  WriteActive(gd.rowOffset[y] + (x >> 3), static_cast<uint8_t>(0x80 >> (x & 7)));
}

void PlotPixelDirect(int16_t x, int16_t y) {
  if (x < 0 || x > gd.maxX || y < 0 || y > gd.maxY) return;
  // Colour and function into force; the map mask stays as last set.
  gd.activeColour = gd.drawColour;
  gd.activeMode = gd.combineMode;
  MarkShownPage(gd.drawPage);
  PlotPixel(x, y);
}

// Bresenham with a half-step start, in 16-bit arithmetic.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  SetDrawMode(kKeepMode, kKeepColour);
  const PlaneWrite w = ActiveWrite();
  const int16_t dx = static_cast<int16_t>(std::abs(static_cast<int16_t>(x2 - x1)));
  const int16_t dy = static_cast<int16_t>(std::abs(static_cast<int16_t>(y2 - y1)));
  if (dy > dx) {
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const int16_t xstep = x1 > x2 ? -1 : 1;
    int16_t err = static_cast<int16_t>(-(dy / 2));
    int16_t x = x1;
    for (int16_t y = y1;; ++y) {
      Plot(w, x, y);
      err = static_cast<int16_t>(err + dx);
      if (err > 0) {
        err = static_cast<int16_t>(err - dy);
        x = static_cast<int16_t>(x + xstep);
      }
      if (y == y2) break;
    }
  } else {
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const int16_t ystep = y1 > y2 ? -1 : 1;
    int16_t err = static_cast<int16_t>(-(dx / 2));
    int16_t y = y1;
    for (int16_t x = x1;; ++x) {
      Plot(w, x, y);
      err = static_cast<int16_t>(err + dy);
      if (err > 0) {
        err = static_cast<int16_t>(err - dx);
        y = static_cast<int16_t>(y + ystep);
      }
      if (x == x2) break;
    }
  }
}

// 32-bit signed products and sums that wrap as the 32-bit registers do.
static int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// Least-error walk over one quadrant, mirrored; axis points written once.
void DrawEllipse(int16_t cx, int16_t cy, int16_t rx, int16_t ry) {
  SetDrawMode(kKeepMode, kKeepColour);
  const PlaneWrite w = ActiveWrite();
  const int32_t a = Wrap32(int64_t{rx} * rx), b = Wrap32(int64_t{ry} * ry);
  int32_t x = 0, y = ry, e = 0;
  for (;;) {
    const int16_t px = static_cast<int16_t>(cx + x), mx = static_cast<int16_t>(cx - x);
    const int16_t py = static_cast<int16_t>(cy + y), my = static_cast<int16_t>(cy - y);
    Plot(w, px, py);
    if (y > 0) Plot(w, px, my);
    if (x > 0) {
      Plot(w, mx, py);
      if (y > 0) Plot(w, mx, my);
    }
    const int32_t e1 = Wrap32(int64_t{e} + Wrap32((2 * int64_t{x} + 1) * b));
    const int32_t e2 = Wrap32(int64_t{e} + Wrap32((1 - 2 * int64_t{y}) * a));
    if (std::abs(int64_t{e1}) < std::abs(int64_t{e2})) {
      ++x;
      e = e1;
    } else {
      --y;
      e = e2;
    }
    if (x > rx || y < 0) break;
  }
}

// Every pixel of the span is combined once, so it is written a byte (all
// selected planes) at a time: the partial end bytes under their masks, the
// whole bytes between them in one pass per plane.
void DrawSpan(int16_t x1, int16_t y, int16_t x2) {
  SetDrawMode(gd.combineMode, gd.drawColour);
  if (x1 > x2) std::swap(x1, x2);
  if (y < 0 || y > gd.maxY) return;
  auto clamp = [](int16_t v) -> int16_t { return v <= 0 ? 0 : v >= gd.maxX ? gd.maxX : v; };
  x1 = clamp(x1);
  x2 = clamp(x2);
  const PlaneWrite w = ActiveWrite();
  const int row = gd.rowOffset[y];
  const int b1 = x1 >> 3, b2 = x2 >> 3;
  const uint8_t firstMask = static_cast<uint8_t>(0xFF >> (x1 & 7));
  const uint8_t lastMask = static_cast<uint8_t>(0x7F80 >> (x2 & 7));
  if (b1 == b2) {
    WritePlanes(w, row + b1, firstMask & lastMask);
    return;
  }
  WritePlanes(w, row + b1, firstMask);
  WritePlanes(w, row + b2, lastMask);
  for (int i = 0; i < w.count; ++i) {
    uint8_t* p = gd.planes[w.page][w.plane[i]] + row;
    const uint8_t keep = w.keep[i], flip = w.flip[i];
    if (keep == 0) {
      std::memset(p + b1 + 1, flip, b2 - b1 - 1);
    } else {
      for (int b = b1 + 1; b < b2; ++b) p[b] = static_cast<uint8_t>((p[b] & keep) ^ flip);
    }
  }
}

bool PixelMatches(int16_t x, int16_t y, int colour) {
  // A pixel off the screen has no byte in the row table: it matches nothing.
  if (x < 0 || x > gd.maxX || y < 0 || y > gd.maxY) return false;
  const uint8_t m = CompareByte(gd.drawPage, gd.rowOffset[y] + (x >> 3), static_cast<uint8_t>(colour),
                                gd.comparePlanes);
  return (m >> (7 - (x & 7))) & 1;
}

namespace {

constexpr int kRowBytes = 80;
constexpr int kWordBytes = 8;
constexpr uint64_t kEveryByte = 0x0101010101010101u;

// Plots in colour the pixels of rows y1..y2 that match colour a or b in the
// compared planes and lie in the row mask (a bit per pixel, as the planes
// hold them), eight bytes at a time. The compares and the write are
// prepared once, into locals: a byte written may alias any memory, which
// would make the compiler read prepared state again after every write.
bool PlotMatching(const uint8_t (&rowMask)[kRowBytes], int y1, int y2, int a, int b, int colour) {
  const int top = std::max(y1, 0), bottom = std::min(y2, static_cast<int>(gd.maxY));
  const PlaneCompare first = MakePlaneCompare(gd.drawPage, static_cast<uint8_t>(a), gd.comparePlanes);
  const PlaneCompare second = MakePlaneCompare(gd.drawPage, static_cast<uint8_t>(b), gd.comparePlanes);
  const int compared = first.count;
  const uint8_t* comparedPlane[4];
  uint64_t invertFirst[4], invertSecond[4];
  for (int i = 0; i < compared; ++i) {
    comparedPlane[i] = gd.planes[gd.drawPage][first.plane[i]];
    invertFirst[i] = first.invert[i] * kEveryByte;
    invertSecond[i] = second.invert[i] * kEveryByte;
  }
  // The words of the mask that hold pixels.
  int words = 0;
  int wordAt[kRowBytes / kWordBytes];
  uint64_t wordMask[kRowBytes / kWordBytes];
  for (int w = 0; w < kRowBytes / kWordBytes; ++w) {
    uint64_t m;
    std::memcpy(&m, &rowMask[w * kWordBytes], kWordBytes);
    if (m) wordAt[words] = w * kWordBytes, wordMask[words++] = m;
  }
  int written = 0;
  uint8_t* writtenPlane[4];
  uint64_t keep[4], flip[4];
  bool any = false;
  for (int y = top; y <= bottom; ++y) {
    const int row = gd.rowOffset[y];
    for (int k = 0; k < words; ++k) {
      const int offset = row + wordAt[k];
      uint64_t matchFirst = ~uint64_t{0}, matchSecond = ~uint64_t{0};
      for (int i = 0; i < compared; ++i) {
        uint64_t v;
        std::memcpy(&v, comparedPlane[i] + offset, kWordBytes);
        matchFirst &= v ^ invertFirst[i];
        matchSecond &= v ^ invertSecond[i];
      }
      const uint64_t m = (matchFirst | matchSecond) & wordMask[k];
      if (!m) continue;
      if (!any) {
        // As PlotPixelDirect: colour and function into force, the map mask as last set.
        gd.drawColour = static_cast<uint8_t>(colour);
        gd.activeColour = gd.drawColour;
        gd.activeMode = gd.combineMode;
        MarkShownPage(gd.drawPage);
        const PlaneWrite write = ActiveWrite();
        written = write.count;
        for (int i = 0; i < written; ++i) {
          writtenPlane[i] = gd.planes[write.page][write.plane[i]];
          keep[i] = write.keep[i] * kEveryByte;
          flip[i] = write.flip[i] * kEveryByte;
        }
        any = true;
      }
      for (int i = 0; i < written; ++i) {
        uint64_t v;
        std::memcpy(&v, writtenPlane[i] + offset, kWordBytes);
        v = (v & ~m) | (((v & keep[i]) ^ flip[i]) & m);
        std::memcpy(writtenPlane[i] + offset, &v, kWordBytes);
      }
    }
  }
  return any;
}

// Sets the mask bits of pixels first..last (clipped to the screen).
void MaskPixels(uint8_t (&rowMask)[kRowBytes], int first, int last) {
  for (int x = std::max(first, 0); x <= std::min(last, static_cast<int>(gd.maxX)); ++x)
    rowMask[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
}

}  // namespace

bool PlotMatchingSpan(int16_t x1, int16_t y, int16_t x2, int a, int b, int colour) {
  uint8_t rowMask[kRowBytes] = {};
  MaskPixels(rowMask, x1, x2);
  return PlotMatching(rowMask, y, y, a, b, colour);
}

bool PlotMatchingColumns(const int16_t* xs, int count, int16_t y1, int16_t y2, int a, int b, int colour) {
  uint8_t rowMask[kRowBytes] = {};
  for (int k = 0; k < count; ++k) MaskPixels(rowMask, xs[k], xs[k]);
  return PlotMatching(rowMask, y1, y2, a, b, colour);
}

void DrawScreenFrame() {
    // The top and bottom as spans, whole bytes at a time.
    DrawSpan(0, 0, gd.maxX);
    DrawLine(0, 0, 0, gd.maxY);
    DrawSpan(0, gd.maxY, gd.maxX);
    DrawLine(gd.maxX, 0, gd.maxX, gd.maxY);
}
