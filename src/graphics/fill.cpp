// Flood fill: byte-wise runs with precomputed run tables and a seed stack sized for the worst case.
#include <cstring>

#include "graphics/adapter.h"
#include "graphics/graphics.h"
#include "platform/platform.h"

// Pixel position p of a byte (0 leftmost) is bit 7 - p of a mask.
static constexpr uint8_t Bit(int p) { return static_cast<uint8_t>(0x80 >> p); }

// Run tables. RunAt[p][m]: the run of zero bits of m that holds position p
// (empty when p is in m). SeedPoints[m]: one position per run of zero bits of
// m, left to right: 7 for the run reaching position 7, else its leftmost.
struct RunTables {
  uint8_t runAt[8][256];
  uint8_t seedCount[256];
  uint8_t seedPoints[256][4];
};

static constexpr RunTables BuildRunTables() {
  RunTables t{};
  for (int m = 0; m < 256; ++m) {
    for (int p = 0; p < 8; ++p) {
      uint8_t run = 0;
      if (!(m & Bit(p))) {
        for (int q = p; q >= 0 && !(m & Bit(q)); --q) run |= Bit(q);
        for (int q = p; q < 8 && !(m & Bit(q)); ++q) run |= Bit(q);
      }
      t.runAt[p][m] = run;
    }
    int n = 0;
    for (int p = 0; p < 8;) {
      if (m & Bit(p)) {
        ++p;
        continue;
      }
      int end = p;
      while (end + 1 < 8 && !(m & Bit(end + 1))) ++end;
      t.seedPoints[m][n++] = static_cast<uint8_t>(end == 7 ? 7 : p);
      p = end + 1;
    }
    t.seedCount[m] = static_cast<uint8_t>(n);
  }
  return t;
}

static constexpr RunTables kRuns = BuildRunTables();
static_assert(kRuns.seedCount[0x18] == 2 && kRuns.seedPoints[0x18][0] == 0 && kRuns.seedPoints[0x18][1] == 7);
static_assert(kRuns.seedCount[0x81] == 1 && kRuns.seedPoints[0x81][0] == 1);
static_assert(kRuns.seedCount[0x55] == 4 && kRuns.seedPoints[0x55][3] == 6);
static_assert(kRuns.runAt[0][0x10] == 0xE0 && kRuns.runAt[7][0x10] == 0x0F && kRuns.runAt[3][0x10] == 0);

constexpr int kRowBytes = 80;   // bytes of one screen row
constexpr int kScreenRows = 350;
// Seeds are pushed only when a run is filled, and each pixel is filled once:
// the runs filled in one byte of a row hold at most four runs of candidates
// in the byte below and four in the byte above (four runs fill a byte), so
// no fill of the screen ever has more seeds than this pending. The stack is
// sized for that once; a fill takes nothing from the heap.
constexpr int kMaxSeeds = 2 * 4 * kRowBytes * kScreenRows + 1;

struct FillState {
  int16_t seedX[kMaxSeeds], seedY[kMaxSeeds];
  int seedCount;
  bool overflow;             // a seed was dropped (cannot happen within the bound above)
  uint8_t filled[kScreenRows * kRowBytes];  // pixels written by this fill: never matching again
  PlaneCompare compare;      // colour 0 in the compared planes of the drawing page
  PlaneWrite write;          // the state in force, for the whole fill
};

static FillState fill;

static inline void Push(int x, int y) {
  if (fill.seedCount >= kMaxSeeds) {
    fill.overflow = true;
    return;
  }
  fill.seedX[fill.seedCount] = static_cast<int16_t>(x);
  fill.seedY[fill.seedCount] = static_cast<int16_t>(y);
  ++fill.seedCount;
}

// Matching pixels of byte b of row y (colour 0 in the compared planes, not yet filled).
static inline uint8_t Matching(int b, int y) {
  const int offset = gd.rowOffset[y] + b;
  return CompareBytes(fill.compare, offset) & static_cast<uint8_t>(~fill.filled[offset]);
}

static inline void FillRun(int b, int y, uint8_t run) {
  if (!run) return;
  const int offset = gd.rowOffset[y] + b;
  WritePlanes(fill.write, offset, run);
  fill.filled[offset] |= run;
}

// Seeds for the candidates of the neighbour row ny within run C of byte b
// during an extension; flag is the edge flag of the extension's direction,
// which is set when the run at that edge (position edge) is seeded.
static inline void SeedNeighbour(int b, int ny, uint8_t run, bool& flag, int edge) {
  const int xb = 8 * b;
  const uint8_t d = Matching(b, ny) & run;
  if (d == 0) {
    flag = false;
  } else if (d == 0xFF) {
    if (!flag) Push(xb, ny);
    flag = true;
  } else {
    flag = false;
    const uint8_t m = static_cast<uint8_t>(~d);
    for (int i = 0; i < kRuns.seedCount[m]; ++i) {
      const int r = kRuns.seedPoints[m][i];
      Push(xb + r, ny);
      if (r == edge) flag = true;
    }
  }
}

// Processes one seed: its run, the runs right and left of it along the row,
// and seeds for the touching runs of the rows below and above.
static void GrowSeed(int x, int y) {
  int b = x >> 3;
  uint8_t c = kRuns.runAt[x & 7][static_cast<uint8_t>(~Matching(b, y))];
  if (!c) return;
  const int b0 = b;
  const uint8_t c0 = c;
  bool belowRight = false, aboveRight = false, belowLeft = false, aboveLeft = false;
  const bool below = y < gd.maxY, above = y > 0;
  auto seedFirst = [&](int ny, bool& left, bool& right) {
    const uint8_t d = Matching(b, ny) & c;
    if (d == 0xFF) {
      Push(x, ny);
      left = right = true;
      return;
    }
    const uint8_t m = static_cast<uint8_t>(~d);
    for (int i = 0; i < kRuns.seedCount[m]; ++i) {
      const int r = kRuns.seedPoints[m][i];
      Push(8 * b + r, ny);
      if (r == 0) left = true;
      if (r == 7) right = true;
    }
  };
  if (below) seedFirst(y + 1, belowLeft, belowRight);
  if (above) seedFirst(y - 1, aboveLeft, aboveRight);
  FillRun(b, y, c);

  while ((c & Bit(7)) && b < 79) {
    ++b;
    c = kRuns.runAt[0][static_cast<uint8_t>(~Matching(b, y))];
    FillRun(b, y, c);
    if (below) SeedNeighbour(b, y + 1, c, belowRight, 7);
    if (above) SeedNeighbour(b, y - 1, c, aboveRight, 7);
  }
  c = c0;
  b = b0;
  while ((c & Bit(0)) && b > 0) {
    --b;
    c = kRuns.runAt[7][static_cast<uint8_t>(~Matching(b, y))];
    FillRun(b, y, c);
    if (below) SeedNeighbour(b, y + 1, c, belowLeft, 0);
    if (above) SeedNeighbour(b, y - 1, c, aboveLeft, 0);
  }
}

void FloodFill(int16_t x, int16_t y) {
  if (x < 0 || x > gd.maxX || y < 0 || y > gd.maxY) return;
  SetDrawMode(kKeepMode, kKeepColour);
  fill.compare = MakePlaneCompare(gd.drawPage, 0, gd.comparePlanes);
  fill.write = ActiveWrite();
  std::memset(fill.filled, 0, sizeof fill.filled);
  fill.seedCount = 0;
  fill.overflow = false;
  Push(x, y);
  while (fill.seedCount > 0) {
    --fill.seedCount;
    GrowSeed(fill.seedX[fill.seedCount], fill.seedY[fill.seedCount]);
  }
  if (fill.overflow) RunError(202);
}
