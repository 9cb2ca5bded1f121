// Drawing primitives: pixels, lines, ellipses, spans and the colour test.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "graphics/adapter.h"
#include "graphics/graphics.h"
#include "platform/platform.h"

namespace {

// Pixel writers of lines and ellipses: Write combines the prepared write into
// the pixels of bitMask in byte offset; a call with a pixel drops pixels off
// the screen. Each holds what it reads by value: a byte written may alias
// any memory, which would make the compiler read the screen size, the row
// table and the write again after every pixel.

// A write on any set of planes.
struct AnyPlanes {
  PlaneWrite w;               // the prepared write
  uint16_t maxX, maxY;        // the last column and row
  const uint16_t* rowOffset;  // the row table

  void Write(int offset, uint8_t bitMask) const { WritePlanes(w, offset, bitMask); }
  void operator()(int16_t x, int16_t y) const {
    if (static_cast<uint16_t>(x) > maxX || static_cast<uint16_t>(y) > maxY) return;
    Write(rowOffset[y] + (x >> 3), static_cast<uint8_t>(0x80 >> (x & 7)));
  }
};

// A write on a single plane, the usual case of lines and ellipses (the
// day/night plane).
struct OnePlane {
  uint8_t* plane;             // the written plane
  uint8_t keep, flip;         // its prepared write
  uint16_t maxX, maxY;        // the last column and row
  const uint16_t* rowOffset;  // the row table

  void Write(int offset, uint8_t bitMask) const {
    uint8_t& b = plane[offset];
    b = static_cast<uint8_t>((b & ~bitMask) | (((b & keep) ^ flip) & bitMask));
  }
  void operator()(int16_t x, int16_t y) const {
    if (static_cast<uint16_t>(x) > maxX || static_cast<uint16_t>(y) > maxY) return;
    Write(rowOffset[y] + (x >> 3), static_cast<uint8_t>(0x80 >> (x & 7)));
  }
};

// Calls walk with the pixel writer of the state in force: the single-plane
// one when it writes one plane.
template <class Walk>
void WithActivePlotter(Walk walk) {
  const PlaneWrite w = ActiveWrite();
  const uint16_t maxX = static_cast<uint16_t>(gd.maxX), maxY = static_cast<uint16_t>(gd.maxY);
  if (w.count == 1) {
    walk(OnePlane{gd.planes[w.page][w.plane[0]], w.keep[0], w.flip[0], maxX, maxY, gd.rowOffset});
  } else {
    walk(AnyPlanes{w, maxX, maxY, gd.rowOffset});
  }
}

}  // namespace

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

// The pixels first..last of the row at offset row, clipped to the screen, a
// byte at a time. This and WriteColumns are forced inline: they run once per
// run of a walk, and a call costs more than the writes.
template <class Plot>
[[gnu::always_inline]] inline void WriteClippedRun(const Plot& plot, int row, int32_t first, int32_t last) {
  first = std::max<int32_t>(first, 0);
  last = std::min<int32_t>(last, plot.maxX);
  if (first > last) return;
  const int b1 = first >> 3, b2 = last >> 3;
  const uint8_t firstMask = static_cast<uint8_t>(0xFF >> (first & 7));
  const uint8_t lastMask = static_cast<uint8_t>(0x7F80 >> (last & 7));
  if (b1 == b2) {
    plot.Write(row + b1, firstMask & lastMask);
    return;
  }
  plot.Write(row + b1, firstMask);
  for (int k = b1 + 1; k < b2; ++k) plot.Write(row + k, 0xFF);
  plot.Write(row + b2, lastMask);
}

// Within this bound no sum or difference of a line's walk leaves 16 bits.
constexpr int kUnwrappedCoordinate = 16383;

// The walk of DrawLine from (major1, minor1) to major coordinate majorEnd
// (>= major1), minor coordinate stepping by minorStep, with its error terms
// along (the major extent) and across, for coordinates within
// kUnwrappedCoordinate: only the part on the screen. The walk's state where
// it enters the screen's major range is worked out at once (each step adds
// across to the error and takes along off when it passes 0, so after k steps
// the minor coordinate has moved by ceil((k across - along / 2) / along) when
// that is positive), and it ends where the minor coordinate, which only moves
// one way, has left the screen. A shallow line's pixels of one row are
// written together, as a run of whole bytes.
template <bool kSteep, class Plot>
void WalkLineOnScreen(const Plot& plot, int major1, int minor1, int majorEnd, int minorStep, int along, int across) {
  const int majorMax = kSteep ? plot.maxY : plot.maxX, minorMax = kSteep ? plot.maxX : plot.maxY;
  const int first = std::max(major1, 0), last = std::min(majorEnd, majorMax);
  if (first > last) return;
  const int64_t total = -(along / 2) + int64_t{first - major1} * across;
  const int64_t steps = total > 0 ? (total + along - 1) / along : 0;
  int err = static_cast<int>(total - steps * along);
  int minor = minor1 + static_cast<int>(steps) * minorStep;
  if constexpr (kSteep) {
    for (int y = first;; ++y) {
      if (static_cast<unsigned>(minor) <= static_cast<unsigned>(minorMax)) {
        plot.Write(plot.rowOffset[y] + (minor >> 3), static_cast<uint8_t>(0x80 >> (minor & 7)));
      } else if ((minor > minorMax) == (minorStep > 0)) {
        break;  // past the screen, never to come back
      }
      err += across;
      if (err > 0) {
        err -= along;
        minor += minorStep;
      }
      if (y == last) break;
    }
  } else {
    // The pixels of a row go out together when the walk leaves the row.
    for (int x = first, runStart = first;; ++x) {
      err += across;
      const bool leavesRow = err > 0;
      if (leavesRow || x == last) {
        if (static_cast<unsigned>(minor) <= static_cast<unsigned>(minorMax)) {
          WriteClippedRun(plot, plot.rowOffset[minor], runStart, x);
        } else if ((minor > minorMax) == (minorStep > 0)) {
          break;  // past the screen, never to come back
        }
        if (x == last) break;
        err -= along;
        minor += minorStep;
        runStart = x + 1;
      }
    }
  }
}

// One Bresenham walk from (major1, minor1) to (major2, minor2) along the
// major axis (y for a steep line, else x), with a half-step start, in 16-bit
// arithmetic; only the part on the screen is walked unless 16-bit sums could
// wrap.
template <bool kSteep, class Plot>
void WalkLine(const Plot& plot, int16_t major1, int16_t minor1, int16_t major2, int16_t minor2, int16_t along,
              int16_t across, bool unwrapped) {
  if (major1 > major2) {
    std::swap(major1, major2);
    std::swap(minor1, minor2);
  }
  const int16_t minorStep = minor1 > minor2 ? -1 : 1;
  if (unwrapped) {
    WalkLineOnScreen<kSteep>(plot, major1, minor1, major2, minorStep, along, across);
    return;
  }
  int16_t err = static_cast<int16_t>(-(along / 2));
  int16_t minor = minor1;
  for (int16_t major = major1;; ++major) {
    if constexpr (kSteep) {
      plot(minor, major);
    } else {
      plot(major, minor);
    }
    err = static_cast<int16_t>(err + across);
    if (err > 0) {
      err = static_cast<int16_t>(err - along);
      minor = static_cast<int16_t>(minor + minorStep);
    }
    if (major == major2) break;
  }
}

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  SetDrawMode(kKeepMode, kKeepColour);
  WithActivePlotter([=](auto plot) {
    const int16_t dx = static_cast<int16_t>(std::abs(static_cast<int16_t>(x2 - x1)));
    const int16_t dy = static_cast<int16_t>(std::abs(static_cast<int16_t>(y2 - y1)));
    const bool unwrapped = std::max({std::abs(x1), std::abs(y1), std::abs(x2), std::abs(y2)}) <= kUnwrappedCoordinate;
    if (dy > dx) {
      WalkLine<true>(plot, y1, x1, y2, x2, dy, dx, unwrapped);
    } else {
      WalkLine<false>(plot, x1, y1, x2, y2, dx, dy, unwrapped);
    }
  });
}

// 32-bit signed products and sums that wrap as the 32-bit registers do.
static int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// The pixels of row y (on the screen) whose columns are the 16-bit values of
// lo..hi (lo > hi: none). The values run past the 16-bit range on very large
// shapes: those that wrap back onto the screen are written too, as a walk a
// pixel at a time would write them.
template <class Plot>
[[gnu::always_inline]] inline void WriteColumns(const Plot& plot, int16_t y, int32_t lo, int32_t hi) {
  constexpr int32_t kWrap = 65536;
  const int row = plot.rowOffset[y];
  if (lo < INT16_MIN || hi > INT16_MAX) {
    WriteClippedRun(plot, row, lo + kWrap, hi + kWrap);
    WriteClippedRun(plot, row, lo - kWrap, hi - kWrap);
  }
  WriteClippedRun(plot, row, lo, hi);
}

// Least-error walk over one quadrant, mirrored; axis points written once.
// The points of the walk that share a row are written together, as runs of
// whole bytes, in all four quadrants.
void DrawEllipse(int16_t cx, int16_t cy, int16_t rx, int16_t ry) {
  SetDrawMode(kKeepMode, kKeepColour);
  WithActivePlotter([=](auto plot) {
    // The points x0..x1 of row y of the quadrant, mirrored: the other side
    // leaves out x = 0 and the other half row y = 0.
    auto writeRun = [&](int32_t x0, int32_t x1, int32_t y) {
      for (int half = 0; half < (y > 0 ? 2 : 1); ++half) {
        const int16_t row = static_cast<int16_t>(half == 0 ? cy + y : cy - y);
        if (static_cast<uint16_t>(row) > plot.maxY) continue;
        WriteColumns(plot, row, cx + x0, cx + x1);
        WriteColumns(plot, row, cx - x1, cx - std::max(x0, 1));
      }
    };
    const int32_t a = Wrap32(int64_t{rx} * rx), b = Wrap32(int64_t{ry} * ry);
    // The error terms (2x + 1) b and (1 - 2y) a, kept up to date by adding
    // 2b and 2a: the same 32-bit values the products wrap to.
    uint32_t alongX = static_cast<uint32_t>(b);
    uint32_t alongY = static_cast<uint32_t>(Wrap32((1 - 2 * int64_t{ry}) * a));
    const uint32_t stepX = 2 * static_cast<uint32_t>(b), stepY = 2 * static_cast<uint32_t>(a);
    int32_t x = 0, y = ry, e = 0;
    int32_t runStart = 0;  // the first point of row y in the walk
    for (;;) {
      const int32_t e1 = static_cast<int32_t>(static_cast<uint32_t>(e) + alongX);
      const int32_t e2 = static_cast<int32_t>(static_cast<uint32_t>(e) + alongY);
      if (std::abs(int64_t{e1}) < std::abs(int64_t{e2})) {
        ++x;
        e = e1;
        alongX += stepX;
        if (x > rx || y < 0) {
          writeRun(runStart, x - 1, y);
          break;
        }
      } else {
        writeRun(runStart, x, y);
        --y;
        e = e2;
        alongY += stepY;
        if (x > rx || y < 0) break;
        runStart = x;
      }
    }
  });
}

namespace {

// Every pixel of the span is combined once, so it is written a byte (all
// selected planes) at a time: the partial end bytes under their masks, the
// whole bytes between them in one pass per plane.
void WriteSpan(const PlaneWrite& w, int16_t x1, int16_t y, int16_t x2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y < 0 || y > gd.maxY) return;
  auto clamp = [](int16_t v) -> int16_t { return v <= 0 ? 0 : v >= gd.maxX ? gd.maxX : v; };
  x1 = clamp(x1);
  x2 = clamp(x2);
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

}  // namespace

void DrawSpan(int16_t x1, int16_t y, int16_t x2) {
  SetDrawMode(gd.combineMode, gd.drawColour);
  WriteSpan(ActiveWrite(), x1, y, x2);
}

void DrawSpans(const Span* spans, int count) {
  SetDrawMode(gd.combineMode, gd.drawColour);
  const PlaneWrite w = ActiveWrite();
  for (int i = 0; i < count; ++i) WriteSpan(w, spans[i].x1, spans[i].y, spans[i].x2);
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
constexpr int kRowVectors = kRowBytes / kPlaneVectorBytes;

// A prepared PlotMatching: the compared and the written planes with their
// colour bits, the rows, and the row mask.
struct MatchJob {
  const uint8_t* comparedPlane[4];  // the compared planes of the drawing page
  uint8_t invertFirst[4];           // per compared plane: NOT colour a's bit, spread
  uint8_t invertSecond[4];          // per compared plane: NOT colour b's bit, spread
  uint8_t* writtenPlane[4];         // the written planes
  uint8_t keep[4];                  // per written plane: the bits of the old byte that survive
  uint8_t flip[4];                  // per written plane: the bits then inverted
  int top, bottom;                  // the rows, clipped to the screen
  const uint8_t* rowMask;           // the pixels of each row (kRowBytes)
};

// The rows of job with kCompared compared and kWritten written planes, a
// vector word at a time; whether any pixel matched. Each word is written
// whether or not a pixel in it matched (the others keep their bits): which
// do follows the map, not a pattern a branch could learn. Everything the
// loop reads is copied into locals first: a byte written may alias any
// memory, which would make the compiler read the job again after every write.
template <int kCompared, int kWritten>
bool PlotMatchingRows(const MatchJob& job) {
  const uint8_t* comparedPlane[4];
  PlaneVector invertFirst[4], invertSecond[4];
  for (int i = 0; i < kCompared; ++i) {
    comparedPlane[i] = job.comparedPlane[i];
    invertFirst[i] = PlaneVector{} + job.invertFirst[i];
    invertSecond[i] = PlaneVector{} + job.invertSecond[i];
  }
  uint8_t* writtenPlane[4];
  PlaneVector keep[4], flip[4];
  for (int i = 0; i < kWritten; ++i) {
    writtenPlane[i] = job.writtenPlane[i];
    keep[i] = PlaneVector{} + job.keep[i];
    flip[i] = PlaneVector{} + job.flip[i];
  }
  PlaneVector mask[kRowVectors];
  std::memcpy(mask, job.rowMask, sizeof mask);
  const int top = job.top, bottom = job.bottom;
  const uint16_t* rowOffset = gd.rowOffset;
  PlaneVector matched = {};
  for (int y = top; y <= bottom; ++y) {
    const int row = rowOffset[y];
    for (int k = 0; k < kRowVectors; ++k) {
      const int offset = row + k * kPlaneVectorBytes;
      PlaneVector matchFirst = ~PlaneVector{}, matchSecond = ~PlaneVector{};
#pragma GCC unroll 4
      for (int i = 0; i < kCompared; ++i) {
        PlaneVector v;
        std::memcpy(&v, comparedPlane[i] + offset, kPlaneVectorBytes);
        matchFirst &= v ^ invertFirst[i];
        matchSecond &= v ^ invertSecond[i];
      }
      const PlaneVector m = (matchFirst | matchSecond) & mask[k];
      matched |= m;
#pragma GCC unroll 4
      for (int i = 0; i < kWritten; ++i) {
        PlaneVector v;
        std::memcpy(&v, writtenPlane[i] + offset, kPlaneVectorBytes);
        v = (v & ~m) | (((v & keep[i]) ^ flip[i]) & m);
        std::memcpy(writtenPlane[i] + offset, &v, kPlaneVectorBytes);
      }
    }
  }
  uint64_t halves[2];
  std::memcpy(halves, &matched, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

using MatchRows = bool (*)(const MatchJob&);

template <int kCompared>
constexpr std::array<MatchRows, 5> MatchRowsFor() {
  return {&PlotMatchingRows<kCompared, 0>, &PlotMatchingRows<kCompared, 1>, &PlotMatchingRows<kCompared, 2>,
          &PlotMatchingRows<kCompared, 3>, &PlotMatchingRows<kCompared, 4>};
}

// The row loop for each count of compared and of written planes.
constexpr std::array<std::array<MatchRows, 5>, 5> kMatchRows = {MatchRowsFor<0>(), MatchRowsFor<1>(), MatchRowsFor<2>(),
                                                                 MatchRowsFor<3>(), MatchRowsFor<4>()};

// Plots in colour the pixels of rows y1..y2 that match colour a or b in the
// compared planes and lie in the row mask (a bit per pixel, as the planes
// hold them).
bool PlotMatching(const uint8_t (&rowMask)[kRowBytes], int y1, int y2, int a, int b, int colour) {
  MatchJob job;
  job.top = std::max(y1, 0);
  job.bottom = std::min(y2, static_cast<int>(gd.maxY));
  const PlaneCompare first = MakePlaneCompare(gd.drawPage, static_cast<uint8_t>(a), gd.comparePlanes);
  const PlaneCompare second = MakePlaneCompare(gd.drawPage, static_cast<uint8_t>(b), gd.comparePlanes);
  for (int i = 0; i < first.count; ++i) {
    job.comparedPlane[i] = gd.planes[gd.drawPage][first.plane[i]];
    job.invertFirst[i] = first.invert[i];
    job.invertSecond[i] = second.invert[i];
  }
  // The write of PlotPixelDirect: colour and function, the map mask as last set.
  const PlaneWrite write = MakePlaneWrite(gd.drawPage, static_cast<uint8_t>(colour), gd.combineMode, gd.activeMask);
  for (int i = 0; i < write.count; ++i) {
    job.writtenPlane[i] = gd.planes[write.page][write.plane[i]];
    job.keep[i] = write.keep[i];
    job.flip[i] = write.flip[i];
  }
  job.rowMask = rowMask;
  if (!kMatchRows[first.count][write.count](job)) return false;
  // As PlotPixelDirect leaves it: colour and function in force.
  gd.drawColour = static_cast<uint8_t>(colour);
  gd.activeColour = gd.drawColour;
  gd.activeMode = gd.combineMode;
  MarkShownPage(gd.drawPage);
  return true;
}

// Sets the mask bits of pixels first..last (clipped to the screen): the
// partial end bytes under their masks, the whole bytes between at once.
void MaskPixels(uint8_t (&rowMask)[kRowBytes], int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, static_cast<int>(gd.maxX));
  if (first > last) return;
  const int b1 = first >> 3, b2 = last >> 3;
  const uint8_t firstMask = static_cast<uint8_t>(0xFF >> (first & 7));
  const uint8_t lastMask = static_cast<uint8_t>(0x7F80 >> (last & 7));
  if (b1 == b2) {
    rowMask[b1] |= firstMask & lastMask;
    return;
  }
  rowMask[b1] |= firstMask;
  rowMask[b2] |= lastMask;
  std::memset(rowMask + b1 + 1, 0xFF, b2 - b1 - 1);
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
