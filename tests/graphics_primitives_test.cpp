// Drawing primitives: the pixel lists of lines, ellipses and spans, combine modes and plane masks.
#include <gtest/gtest.h>

#include <random>

#include "graphics_testing.h"

// Lines, ellipses, spans and single pixels are drawn on a page and read back as a sorted list of
// set pixels. Small shapes are compared with lists written out by hand; many larger ones are
// compared with PlainLine and PlainEllipse, slow walks that visit every point and leave clipping
// to the callback. Mode 0 replaces, 8 ANDs, 16 ORs and 24 XORs, and planeMask limits which planes
// change. SetDrawMode puts the mask into force, so tests store planeMask first and call it
// afterwards. Cases clear the page between shapes, since pixels left over would cancel under XOR.
class GraphicsPrimitives : public ::testing::Test {
 protected:
  // XOR on a clear page: a pixel written twice would vanish, so the list
  // read back shows each pixel written exactly once.
  void SetUp() override {
    SetUpGraphicsTest();
    SetDrawMode(24, 15);
  }
};

static PixelList Sorted(PixelList p) {
  // Row first, then column: the order of SetPixels, without which equal sets of pixels would
  // compare as different.
  std::sort(p.begin(), p.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
  return p;
}

// The line from (0, 0) to (4, 2) starts its error at -2 and adds 2 a column. After column 0 the
// error is 0, which is not past half, so column 1 stays on row 0; after column 1 it is 2, so
// column 2 is on row 1. Swapped ends must give the same pixels, and a clipped line keeps the
// pixels of the whole one.
TEST_F(GraphicsPrimitives, LinesIncludeBothEndsAndStepOnlyPastHalf) {
  struct Case {
    int16_t x1, y1, x2, y2;
    PixelList want;
  } cases[] = {
      {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {4, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
      {2, 4, 0, 0, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
      {0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {4, 0, 0, 4, {{4, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 4}}},
      {5, 5, 5, 5, {{5, 5}}},
      {-10, 5, 3, 5, {{0, 5}, {1, 5}, {2, 5}, {3, 5}}},
      {637, 348, 645, 352, {{637, 348}, {638, 348}, {639, 349}}},
  };
  for (const Case& c : cases) {
    std::memset(gd.planes, 0, sizeof gd.planes);
    DrawLine(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(SetPixels(), Sorted(c.want)) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

// In the last case the centre (1, 0) with radii 2 and 1 loses its top row and its leftmost point
// at x = -1; what remains must not shift.
TEST_F(GraphicsPrimitives, EllipsesWriteEachOutlinePixelOnce) {
  struct Case {
    int16_t cx, cy, rx, ry;
    PixelList want;
  } cases[] = {
      {10, 10, 4, 2,
       {{8, 8}, {9, 8}, {10, 8}, {11, 8}, {12, 8},
        {6, 9}, {7, 9}, {8, 9}, {12, 9}, {13, 9}, {14, 9},
        {6, 10}, {14, 10},
        {6, 11}, {7, 11}, {8, 11}, {12, 11}, {13, 11}, {14, 11},
        {8, 12}, {9, 12}, {10, 12}, {11, 12}, {12, 12}}},
      {100, 100, 0, 0, {{100, 100}}},
      {100, 100, 3, 0, {{97, 100}, {98, 100}, {99, 100}, {100, 100}, {101, 100}, {102, 100}, {103, 100}}},
      {100, 100, 0, 2, {{100, 98}, {100, 99}, {100, 100}, {100, 101}, {100, 102}}},
      {1, 0, 2, 1, {{0, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}}},  // top row clipped
  };
  for (const Case& c : cases) {
    std::memset(gd.planes, 0, sizeof gd.planes);
    DrawEllipse(c.cx, c.cy, c.rx, c.ry);
    EXPECT_EQ(SetPixels(), Sorted(c.want)) << c.cx << "," << c.cy << " r " << c.rx << "," << c.ry;
  }
}

TEST_F(GraphicsPrimitives, EllipseIsFourConnectedAndXorTwiceRestores) {
  FillPattern(0);
  uint8_t saved[4][kPlaneBytes];
  std::memcpy(saved, gd.planes[0], sizeof saved);
  DrawEllipse(320, 175, 40, 25);
  EXPECT_FALSE(PagesEqual(0, saved));
  DrawEllipse(320, 175, 40, 25);
  // Both ends lie off the screen, so the clipped part must also be the same in both passes to
  // cancel.
  DrawLine(-5, -7, 700, 400);
  DrawLine(-5, -7, 700, 400);
  EXPECT_TRUE(PagesEqual(0, saved));

  std::memset(gd.planes, 0, sizeof gd.planes);
  DrawEllipse(320, 175, 40, 25);
  const PixelList p = SetPixels();
  for (auto [x, y] : p) {
    int neighbours = 0;
    // Each outline pixel needs two neighbours in its own row or column: it joins the ring on both
    // sides, with no step made only across a corner. The ellipse is far from the edges, so the
    // neighbours are all on the screen.
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) neighbours += PixelColour(0, x + dx, y + dy) != 0;
    EXPECT_GE(neighbours, 2) << x << "," << y;
  }
}

TEST_F(GraphicsPrimitives, SpansClampToTheRowAndAgreeOnBothPaths) {
  struct Case {
    // The ends may come in either order and are clamped to 0..639, not rejected: -50..-5 becomes
    // pixel 0 alone and 700..650 becomes pixel 639. A row outside the screen draws nothing.
    int16_t x1, y, x2;
    int first, last;  // -1: nothing
  } cases[] = {
      {10, 20, 3, 3, 10},     {-50, 20, -5, 0, 0},  {600, 20, 700, 600, 639}, {0, 350, 639, -1, -1},
      {0, -1, 639, -1, -1},   {5, 0, 30, 5, 30},    {5, 0, 15, 5, 15},        {8, 1, 23, 8, 23},
      {7, 2, 24, 7, 24},      {0, 349, 639, 0, 639}, {700, 3, 650, 639, 639}, {9, 4, 14, 9, 14},
  };
  for (const Case& c : cases) {
    std::memset(gd.planes, 0, sizeof gd.planes);
    DrawSpan(c.x1, c.y, c.x2);
    PixelList want;
    // With first at -1 the condition fails at once and the wanted list stays empty.
    for (int x = c.first; c.first >= 0 && x <= c.last; ++x) want.push_back({x, c.y});
    EXPECT_EQ(SetPixels(), want) << c.x1 << " " << c.y << " " << c.x2;
  }
}

TEST_F(GraphicsPrimitives, CombineModesAndPlaneMaskApplyToEveryPrimitive) {
  struct Case {
    // Planes outside the mask keep their bits. Replacing 5 with 15 under mask 8 changes plane 3
    // only and gives 13; XOR of 15 with 15 under mask 3 clears the two low planes and gives 12;
    // mask 0 changes nothing.
    int mode;
    uint8_t mask;
    int before, colour, after;
  } cases[] = {
      {0, 15, 5, 10, 10}, {8, 15, 13, 6, 4},   {16, 15, 5, 10, 15}, {24, 15, 12, 10, 6},
      {0, 8, 5, 15, 13},  {0, 8, 13, 0, 5},    {24, 3, 15, 15, 12}, {16, 0, 0, 15, 0},
  };
  for (const Case& c : cases) {
    // The background needs all four planes, so the full mask is put into force first; the case's
    // own mask would leave parts of the previous case's colours behind.
    gd.planeMask = 15;
    SetDrawMode(0, c.before);
    FillPage(c.before, 15, 0);
    gd.planeMask = c.mask;
    SetDrawMode(c.mode, c.colour);
    DrawLine(0, 0, 3, 0);
    DrawEllipse(10, 10, 2, 2);
    DrawSpan(0, 20, 100);
    PlotPixelDirect(50, 50);
    // These are points of the line, the ellipse's right and top, the span's first, middle and last
    // pixels, and the single pixel.
    for (auto [x, y] : {std::pair{2, 0}, {12, 10}, {10, 8}, {0, 20}, {57, 20}, {100, 20}, {50, 50}})
      EXPECT_EQ(PixelColour(0, x, y), c.after) << "mode " << c.mode << " mask " << int(c.mask) << " at " << x << "," << y;
    // The first pixel past the span's end, which shares a byte with its last pixels.
    EXPECT_EQ(PixelColour(0, 101, 20), c.before);
  }
}

TEST_F(GraphicsPrimitives, PixelsOutsideTheScreenAreSkipped) {
  for (auto [x, y] : {std::pair{-1, 0}, {640, 0}, {0, -1}, {0, 350}, {-32768, 5}}) {
    // An unchecked offset would land on a real byte: (640, 0) is byte 80, the start of row 1, and
    // (0, 350) is byte 28000, just past the picture.
    PlotPixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
    PlotPixelDirect(static_cast<int16_t>(x), static_cast<int16_t>(y));
  }
  EXPECT_TRUE(SetPixels().empty());
  for (int page = 0; page < 2; ++page)
    for (int k = 0; k < 4; ++k)
      for (int i = 28000; i < kPlaneBytes; ++i) ASSERT_EQ(gd.planes[page][k][i], 0);
}

TEST_F(GraphicsPrimitives, PlotPixelDirectTakesTheNewColourButTheMaskInForce) {
  gd.planeMask = 3;
  SetDrawMode(0, 15);
  gd.planeMask = 15;  // not yet in force
  gd.drawColour = 6;
  PlotPixelDirect(4, 4);
  // Colour 6 is taken at once but the mask is still 3, so 6 & 3 = 2 is left.
  EXPECT_EQ(PixelColour(0, 4, 4), 2);
}

TEST_F(GraphicsPrimitives, PixelMatchesLooksOnlyAtTheComparedPlanes) {
  SetDrawMode(0, 13);
  PlotPixelDirect(9, 3);
  struct Case {
    uint8_t planes;
    int colour;
    bool want;
  } cases[] = {{15, 13, true}, {15, 5, false}, {8, 15, true}, {8, 0, false}, {7, 5, true}, {0, 2, true}, {2, 0, true}};
  // The pixel is 13, binary 1101. Under planes 7 it looks like 5, under 8 it matches 15 since both
  // have plane 3 set, and with no planes compared any colour matches.
  for (const Case& c : cases) {
    gd.comparePlanes = c.planes;
    EXPECT_EQ(PixelMatches(9, 3, c.colour), c.want) << int(c.planes) << " " << c.colour;
  }
  gd.comparePlanes = 15;
  EXPECT_TRUE(PixelMatches(10, 3, 0));
  // Colour 0 would match a clear pixel, so false here comes from the position alone.
  for (auto [x, y] : {std::pair{-1, 3}, {640, 3}, {5, -1}, {5, 350}}) EXPECT_FALSE(PixelMatches(x, y, 0)) << x << "," << y;
}

namespace {

// The plain walks, a pixel at a time in 16-bit coordinates, as the picture
// is defined: Bresenham from a half step, and the least-error quadrant walk
// mirrored with 32-bit wrapping error terms. Each point is passed to plot,
// on the screen or not.
template <class Plot>
void PlainLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, Plot plot) {
  // The differences wrap at 16 bits: from -32768 to 32767 is 65535, which becomes -1 and then a
  // length of 1.
  const int16_t dx = static_cast<int16_t>(std::abs(static_cast<int16_t>(x2 - x1)));
  const int16_t dy = static_cast<int16_t>(std::abs(static_cast<int16_t>(y2 - y1)));
  const bool steep = dy > dx;
  // The walk runs upwards along its longer axis, so a line and its reverse give the same pixels
  // even where the error ties.
  if (steep ? y1 > y2 : x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  // References to the parameters: stepping major or minor moves the point (x1, y1) that is
  // plotted.
  int16_t& major = steep ? y1 : x1;
  int16_t& minor = steep ? x1 : y1;
  const int16_t majorEnd = steep ? y2 : x2, minorEnd = steep ? x2 : y2;
  const int16_t minorStep = minor > minorEnd ? -1 : 1, along = steep ? dy : dx, across = steep ? dx : dy;
  // Half the length, rounded towards zero: a length of 4 starts at -2, a length of 5 also at -2.
  int16_t err = static_cast<int16_t>(-(along / 2));
  for (;; ++major) {
    plot(x1, y1);
    err = static_cast<int16_t>(err + across);
    // Exactly zero does not step, so a tie stays on the old row or column.
    if (err > 0) {
      err = static_cast<int16_t>(err - along);
      minor = static_cast<int16_t>(minor + minorStep);
    }
    // Tested after plotting, and for equality: a single point is drawn once, and an end at 32767
    // is still reached, where a test for major <= majorEnd would hold for ever.
    if (major == majorEnd) break;
  }
}

template <class Plot>
void PlainEllipse(int16_t cx, int16_t cy, int16_t rx, int16_t ry, Plot plot) {
  // Keeps the low 32 bits as a signed number, so large radii wrap without signed overflow.
  auto wrap = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
  const int32_t a = wrap(int64_t{rx} * rx), b = wrap(int64_t{ry} * ry);
  // Starts at the bottom of the quadrant, where the error b*x*x + a*y*y - a*b is zero.
  int32_t x = 0, y = ry, e = 0;
  for (;;) {
    const int16_t px = static_cast<int16_t>(cx + x), mx = static_cast<int16_t>(cx - x);
    const int16_t py = static_cast<int16_t>(cy + y), my = static_cast<int16_t>(cy - y);
    plot(px, py);
    // On an axis a point and its mirror coincide; without these tests it would be counted twice
    // and vanish from the XOR picture.
    if (y > 0) plot(px, my);
    if (x > 0) {
      plot(mx, py);
      if (y > 0) plot(mx, my);
    }
    // Going from x to x + 1 adds (2x + 1) * b to the error, and from y to y - 1 adds (1 - 2y) * a.
    const int32_t e1 = wrap(int64_t{e} + wrap((2 * int64_t{x} + 1) * b));
    const int32_t e2 = wrap(int64_t{e} + wrap((1 - 2 * int64_t{y}) * a));
    // The step with the smaller error wins and a tie moves y. For radii 4 and 2 the candidates at
    // (2, 2) are 36 and -32, so y drops and the bottom row ends at x = 2. The 64-bit values keep
    // abs defined for the lowest 32-bit number.
    if (std::abs(int64_t{e1}) < std::abs(int64_t{e2})) {
      ++x;
      e = e1;
    } else {
      --y;
      e = e2;
    }
    // A negative rx ends the walk after the first position, which plots two points when ry is
    // positive; a negative ry ends it after one point.
    if (x > rx || y < 0) break;
  }
}

}  // namespace

TEST_F(GraphicsPrimitives, LinesAndEllipsesMatchThePlainWalks) {
  // The primitives clip, gather and skip for speed; the pixels they write,
  // and how often (seen under OR and under XOR), are those of the plain
  // walks: lines and ellipses on, across and far beyond the screen, radii
  // past the screen, and coordinates where 16-bit sums wrap.
  struct Shape {
    bool ellipse;
    int16_t a, b, c, d;  // line ends, or centre and radii
  };
  std::vector<Shape> shapes = {
      {false, 320, 175, 736, 175},  {false, 320, 175, -96, 175},     {false, 320, 175, 320, 478},
      {false, 320, 175, 320, -128}, {false, 320, 175, 722, 96},      {false, 320, 175, -82, 254},
      {false, -30000, 5, 30000, 300}, {false, 32000, -32000, -32000, 32000}, {false, 5, -32768, 600, 32767},
      {false, -32768, 100, 32767, 101}, {false, 639, 349, 639, 349}, {false, 700, -20, -60, 400},
      {true, 320, 175, 373, 272},   {true, 320, 175, 320, 234},      {true, 320, 175, 0, 0},
      {true, 0, 0, 700, 3},         {true, 639, 349, 2, 700},        {true, -32768, 175, 32767, 100},
      {true, 32767, -32768, 32767, 20}, {true, 320, 175, -5, 10},    {true, 320, 175, 10, -5},
      {true, 100, 200, 3000, 2000}, {true, -32768, 100, 32767, 0},  {true, 32767, 100, 32767, 0},
  };
  // The fixed seed gives the same shapes on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  // Both limits are included. The remainder is unsigned and is made an int before low is added, so
  // a negative low works.
  auto pick = [&](int low, int high) { return static_cast<int16_t>(low + static_cast<int>(rng() % (high - low + 1))); };
  for (int n = 0; n < 300; ++n) {
    const bool ellipse = n % 2;
    if (ellipse)
      shapes.push_back({true, pick(-700, 1300), pick(-400, 750), pick(0, n < 280 ? 700 : 5000), pick(0, 500)});
    else
      shapes.push_back({false, pick(-800, 1400), pick(-500, 850), pick(-800, 1400), pick(-500, 850)});
    // Short lines that enter the screen over an edge: every remainder of
    // the walk's error where it enters comes up.
    const int16_t across = pick(0, 12), along = pick(across, 25), inside = pick(0, along);
    const int16_t edge = n % 2 ? 639 : 349;  // the last column, or for steep lines the last row
    // The remainder of n by 4 picks the edge: 0 top, 1 left, 2 bottom, 3 right. With inside 7 and
    // along 20 at the top, the rows run from -7 to 13.
    const int16_t majorStart = n % 4 < 2 ? static_cast<int16_t>(-inside) : static_cast<int16_t>(edge + inside);
    const int16_t minorStart = pick(-5, n % 2 ? 354 : 644);
    const int16_t majorEnd = static_cast<int16_t>(n % 4 < 2 ? majorStart + along : majorStart - along);
    const int16_t minorEnd = static_cast<int16_t>(minorStart + (n % 3 ? across : -across));
    if (n % 2)
      shapes.push_back({false, majorStart, minorStart, majorEnd, minorEnd});
    else
      shapes.push_back({false, minorStart, majorStart, minorEnd, majorEnd});
  }
  for (const Shape& s : shapes) {
    // Counts how often the plain walk writes each screen pixel.
    std::vector<int> count(640 * 350);
    auto plot = [&](int16_t x, int16_t y) {
      if (x >= 0 && x < 640 && y >= 0 && y < 350) ++count[y * 640 + x];
    };
    if (s.ellipse)
      PlainEllipse(s.a, s.b, s.c, s.d, plot);
    else
      PlainLine(s.a, s.b, s.c, s.d, plot);
    // OR shows whether a pixel was written at all, XOR whether it was written an odd number of
    // times.
    for (int mode : {16, 24}) {
      std::memset(gd.planes, 0, sizeof gd.planes);
      SetDrawMode(mode, 15);
      if (s.ellipse)
        DrawEllipse(s.a, s.b, s.c, s.d);
      else
        DrawLine(s.a, s.b, s.c, s.d);
      PixelList want;
      for (int i = 0; i < 640 * 350; ++i)
        if (mode == 16 ? count[i] > 0 : count[i] % 2) want.push_back({i % 640, i / 640});
      ASSERT_EQ(SetPixels(), want) << (s.ellipse ? "ellipse " : "line ") << s.a << "," << s.b << " " << s.c << ","
                                   << s.d << " mode " << mode;
    }
  }
}
