// Flood fill: a scanline fill over whole bytes of the open pixels, written a word at a time at the end, with a seed stack sized for the worst case.
#include <algorithm>
#include <bit>
#include <cstring>

#include "graphics/adapter.h"
#include "graphics/graphics.h"
#include "platform/platform.h"

namespace {

constexpr int kRowBytes = 80;   // bytes of one screen row
constexpr int kScreenRows = 350;
constexpr int kScreenBytes = kRowBytes * kScreenRows;
constexpr int kWordBytes = 8;
constexpr int kRowWords = kRowBytes / kWordBytes;  // the fill works on rows of 64-pixel words
constexpr int kRowPixels = kRowBytes * 8;
constexpr uint64_t kAll = ~uint64_t{0};

// Each run of open pixels is seeded at most once from the row above and once
// from the row below, and seeded pixels of a row have a closed pixel between
// them, so no fill of the screen ever has more seeds than this pending. The
// stack is sized for that once; a fill takes nothing from the heap.
constexpr int kMaxSeeds = 2 * kScreenRows * (kRowPixels / 2) + 1;

// Rows of words in pixel order: pixel 64 w + p of a row is bit 63 - p of word w.
using Row = uint64_t[kRowWords];

struct FillState {
  int16_t seedX[kMaxSeeds], seedY[kMaxSeeds];
  int seedCount;
  bool overflow;            // a seed was dropped (cannot happen within the bound above)
  Row open[kScreenRows];    // pixels of colour 0 in the compared planes not yet filled
  Row filled[kScreenRows];  // pixels this fill writes
};

FillState fill;

// Pixel position p of a word (0 leftmost), the pixels from p rightwards, and up to p.
constexpr uint64_t Bit(int p) { return uint64_t{1} << (63 - p); }
constexpr uint64_t FromBit(int p) { return kAll >> p; }
constexpr uint64_t UpToBit(int p) { return kAll << (63 - p); }

void Push(int x, int y) {
  if (fill.seedCount >= kMaxSeeds) {
    fill.overflow = true;
    return;
  }
  fill.seedX[fill.seedCount] = static_cast<int16_t>(x);
  fill.seedY[fill.seedCount] = static_cast<int16_t>(y);
  ++fill.seedCount;
}

// The open pixels of the drawing page: colour 0 in the compared planes.
// A compared plane at a time over the whole screen, its pointer and mask in
// locals, so that the loop runs straight through the words.
void FindOpenPixels(const PlaneCompare& compare) {
  constexpr int kScreenWords = kScreenRows * kRowWords;  // the rows are contiguous: word n is bytes 8n..8n+7
  uint64_t* open = &fill.open[0][0];
  std::fill_n(open, kScreenWords, kAll);
  for (int i = 0; i < compare.count; ++i) {
    const uint8_t* plane = gd.planes[compare.page][compare.plane[i]];
    const uint64_t invert = compare.invert[i] * kEveryByte;
    for (int n = 0; n < kScreenWords; ++n) open[n] &= LoadPixelOrder(plane + n * kWordBytes) ^ invert;
  }
}

// The first and last pixel of the run of open pixels through open pixel x of a row.
int RunStart(const Row& row, int x) {
  int w = x >> 6;
  uint64_t closed = ~row[w] & UpToBit(x & 63);
  while (!closed) {
    if (--w < 0) return 0;
    closed = ~row[w];
  }
  return w * 64 + 64 - std::countr_zero(closed);
}

int RunEnd(const Row& row, int x) {
  int w = x >> 6;
  uint64_t closed = ~row[w] & FromBit(x & 63);
  while (!closed) {
    if (++w == kRowWords) return kRowPixels - 1;
    closed = ~row[w];
  }
  return w * 64 + std::countl_zero(closed) - 1;
}

// The pixels first..last of a row, word by word: mark(word, mask). Always
// inlined: called out of line, the marker's captures went through the stack
// and every call stalled on reading them back.
template <typename Mark>
[[gnu::always_inline]] inline void ForWords(int first, int last, Mark mark) {
  const int w0 = first >> 6, w1 = last >> 6;
  for (int w = w0; w <= w1; ++w) {
    uint64_t mask = kAll;
    if (w == w0) mask &= FromBit(first & 63);
    if (w == w1) mask &= UpToBit(last & 63);
    mark(w, mask);
  }
}

// Seeds the first pixel of each run of open pixels of row y within first..last.
void SeedRuns(int y, int first, int last) {
  const Row& row = fill.open[y];
  bool previousOpen = false;  // the pixel left of the word, inside the range
  ForWords(first, last, [&](int w, uint64_t mask) {
    const uint64_t m = row[w] & mask;
    uint64_t starts = m & ~((m >> 1) | (previousOpen ? Bit(0) : 0));
    previousOpen = m & 1;
    while (starts) {
      const int p = std::countl_zero(starts);
      Push(w * 64 + p, y);
      starts &= ~Bit(p);
    }
  });
}

// Combines the write into every filled pixel, a word of each plane at a time.
void WriteFilled(const PlaneWrite& write) {
  for (int i = 0; i < write.count; ++i) {
    uint8_t* plane = gd.planes[write.page][write.plane[i]];
    const uint64_t keep = write.keep[i] * kEveryByte, flip = write.flip[i] * kEveryByte;
    for (int y = 0; y < kScreenRows; ++y)
      for (int w = 0; w < kRowWords; ++w) {
        const uint64_t m = fill.filled[y][w];
        if (!m) continue;
        uint8_t* bytes = &plane[y * kRowBytes + w * kWordBytes];
        const uint64_t b = LoadPixelOrder(bytes);
        StorePixelOrder(bytes, (b & ~m) | (((b & keep) ^ flip) & m));
      }
  }
}

}  // namespace

// A scanline fill: each seed fills the run of open pixels through it and
// seeds the runs of open pixels touching it in the rows above and below;
// what it fills is written at the end, so the fill is the 4-connected
// region of open pixels around the seed whatever the write does.
void FloodFill(int16_t x, int16_t y) {
  if (x < 0 || x > gd.maxX || y < 0 || y > gd.maxY) return;
  SetDrawMode(kKeepMode, kKeepColour);
  FindOpenPixels(MakePlaneCompare(gd.drawPage, 0, gd.comparePlanes));
  std::memset(fill.filled, 0, sizeof fill.filled);
  fill.seedCount = 0;
  fill.overflow = false;
  Push(x, y);
  while (fill.seedCount > 0) {
    --fill.seedCount;
    const int sx = fill.seedX[fill.seedCount], sy = fill.seedY[fill.seedCount];
    Row& row = fill.open[sy];
    if (!(row[sx >> 6] & Bit(sx & 63))) continue;  // filled meanwhile
    const int first = RunStart(row, sx), last = RunEnd(row, sx);
    Row& filledRow = fill.filled[sy];
    ForWords(first, last, [&](int w, uint64_t mask) {
      row[w] &= ~mask;
      filledRow[w] |= mask;
    });
    if (sy > 0) SeedRuns(sy - 1, first, last);
    if (sy < gd.maxY) SeedRuns(sy + 1, first, last);
  }
  WriteFilled(ActiveWrite());
  if (fill.overflow) RunError(202);
}
