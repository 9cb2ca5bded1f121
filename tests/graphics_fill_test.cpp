// Flood fill: the region's edges and gaps, runs below a span, the screen edges, busy planes.
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "graphics_testing.h"
#include "platform/platform.h"

class GraphicsFill : public ::testing::Test {
 protected:
  // The polar terminator's set-up: plane 3 bounds and receives the fill.
  void SetUp() override {
    SetUpGraphicsTest();
    gd.planeMask = 8;
    gd.comparePlanes = 8;
    SetDrawMode(0, 15);
  }
  // A boundary pixel: plane 3 set.
  static void Wall(int x, int y) { gd.planes[0][3][y * 80 + x / 8] |= 0x80 >> (x & 7); }
  static bool Plane3(int x, int y) { return (gd.planes[0][3][y * 80 + x / 8] >> (7 - (x & 7))) & 1; }

  // The 4-connected region of plane-3-clear pixels around (x, y), by a plain search.
  static std::vector<uint8_t> ExpectedRegion(int x0, int y0) {
    std::vector<uint8_t> in(640 * 350, 0);
    std::deque<std::pair<int, int>> todo{{x0, y0}};
    in[y0 * 640 + x0] = 1;
    while (!todo.empty()) {
      auto [x, y] = todo.front();
      todo.pop_front();
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || nx > 639 || ny < 0 || ny > 349 || in[ny * 640 + nx] || Plane3(nx, ny)) continue;
        in[ny * 640 + nx] = 1;
        todo.push_back({nx, ny});
      }
    }
    return in;
  }

  // Fills from (x, y) and checks that exactly the expected region got plane 3.
  static void ExpectFillsRegion(int x, int y) {
    const std::vector<uint8_t> region = ExpectedRegion(x, y);
    std::vector<uint8_t> wall(640 * 350);
    for (int py = 0; py < 350; ++py)
      for (int px = 0; px < 640; ++px) wall[py * 640 + px] = Plane3(px, py);
    FloodFill(static_cast<int16_t>(x), static_cast<int16_t>(y));
    for (int py = 0; py < 350; ++py)
      for (int px = 0; px < 640; ++px)
        ASSERT_EQ(Plane3(px, py), wall[py * 640 + px] || region[py * 640 + px]) << "from " << x << "," << y
                                                                              << " at " << px << "," << py;
  }
};

TEST_F(GraphicsFill, WholePageSetsPlaneThreeAndKeepsTheMapColours) {
  FillPattern(0);
  std::memset(gd.planes[0][3], 0, kPlaneBytes);
  uint8_t saved[4][kPlaneBytes];
  std::memcpy(saved, gd.planes[0], sizeof saved);
  FloodFill(321, 123);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(std::memcmp(gd.planes[0][k], saved[k], kPlaneBytes), 0);
  for (int i = 0; i < 28000; ++i) ASSERT_EQ(gd.planes[0][3][i], 0xFF) << i;
  for (int i = 28000; i < kPlaneBytes; ++i) ASSERT_EQ(gd.planes[0][3][i], 0);
}

TEST_F(GraphicsFill, StartOutsideOrOnABoundaryFillsNothing) {
  Wall(50, 50);
  for (auto [x, y] : {std::pair{50, 50}, {-1, 0}, {640, 10}, {0, 350}, {5, -1}}) {
    FloodFill(static_cast<int16_t>(x), static_cast<int16_t>(y));
    EXPECT_EQ(SetPixels().size(), 1u) << x << "," << y;
  }
}

TEST_F(GraphicsFill, OnePixelRegionGetsThatPixel) {
  for (auto [x, y] : {std::pair{99, 41}, {101, 41}, {100, 40}, {100, 42}}) Wall(x, y);
  FloodFill(100, 41);
  EXPECT_TRUE(Plane3(100, 41));
  EXPECT_EQ(SetPixels().size(), 5u);
}

TEST_F(GraphicsFill, ALineStopsTheFillUnlessItHasAGap) {
  struct Case {
    int16_t x1, x2;  // line from (x1, 0) to (x2, 349)
    int gapY;        // row left open in the line, -1: none
    bool reachesRight;
  } cases[] = {
      {300, 300, -1, false}, {300, 300, 200, true}, {300, 300, 0, true}, {300, 300, 349, true},
      {200, 549, -1, false},  // 45 degrees: its pixels touch only at corners
  };
  for (const Case& c : cases) {
    SetUp();
    DrawLine(c.x1, 0, c.x2, 349);
    if (c.gapY >= 0) gd.planes[0][3][c.gapY * 80 + 300 / 8] &= ~(0x80 >> (300 & 7));
    ExpectFillsRegion(10, 340);
    EXPECT_EQ(Plane3(630, 5), c.reachesRight) << c.x2 << " " << c.gapY;
  }
}

TEST_F(GraphicsFill, EveryRunBelowASpanGetsItsOwnSeed) {
  // Row 101: a box floor with single-pixel gaps between runs; each run hangs
  // into its own pocket below.
  for (int x = 8; x <= 120; ++x) Wall(x, 99), Wall(x, 104);
  for (int y = 99; y <= 104; ++y) Wall(7, y), Wall(121, y);
  for (int x = 10; x < 120; x += 3) {
    Wall(x, 101);
    Wall(x, 102);
    Wall(x, 103);
  }
  ExpectFillsRegion(50, 100);
  for (int x = 11; x < 120; x += 3) EXPECT_TRUE(Plane3(x, 103)) << x;
}

TEST_F(GraphicsFill, RegionsAtTheScreenEdgesStopThere) {
  // A frame one pixel inside the screen: the fill of the outer ring touches every edge.
  for (int x = 1; x <= 638; ++x) Wall(x, 1), Wall(x, 348);
  for (int y = 1; y <= 348; ++y) Wall(1, y), Wall(638, y);
  ExpectFillsRegion(0, 0);
  EXPECT_TRUE(Plane3(639, 349));
  EXPECT_FALSE(Plane3(2, 2));
  ExpectFillsRegion(320, 175);
  for (int k = 0; k < 4; ++k)
    for (int i = 28000; i < kPlaneBytes; ++i) ASSERT_EQ(gd.planes[0][k][i], 0);
}

TEST_F(GraphicsFill, CurvedBoundariesMatchAPlainSearch) {
  // Outlines as the polar terminator draws them: lines and ellipses in plane 3.
  DrawEllipse(320, 175, 200, 150);
  DrawEllipse(250, 150, 40, 90);
  DrawEllipse(400, 200, 3, 3);
  DrawLine(0, 300, 639, 20);
  DrawLine(100, 0, 140, 349);
  DrawLine(500, 0, 520, 349);
  const std::pair<int, int> starts[] = {{320, 175}, {5, 5}, {250, 150}, {630, 340}, {400, 200}, {560, 100}};
  for (auto [x, y] : starts)
    if (!Plane3(x, y)) ExpectFillsRegion(x, y);
}

TEST_F(GraphicsFill, DetailedPlanesNeverRunOutOfSeeds) {
  // A full-colour map's own day/night plane can be as busy as this: combs
  // whose single-pixel teeth each take a seed, and noise. The whole region
  // is filled and no seed is ever dropped.
  for (int y = 0; y < 350; y += 2)
    for (int x = 1; x < 640; x += 2) Wall(x, y);
  ExpectFillsRegion(0, 1);

  SetUp();
  std::mt19937 rng{350};
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x)
      if (rng() % 3 == 0) Wall(x, y);
  int x = 320;
  while (Plane3(x, 175)) ++x;
  ExpectFillsRegion(x, 175);
}

TEST_F(GraphicsFill, AFillThatLeavesPixelsMatchingStillEnds) {
  gd.planeMask = 1;  // fills plane 0, compares plane 3: filled pixels keep matching
  SetDrawMode(0, 15);
  Wall(320, 100);
  FloodFill(5, 5);
  for (int i = 0; i < 28000; ++i) ASSERT_EQ(gd.planes[0][0][i], i == 100 * 80 + 40 ? 0x7F : 0xFF) << i;
}
