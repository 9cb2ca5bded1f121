// Moon: the sub-lunar point against an independent ephemeris over 1945-2099,
// and the marker's shape from new to full moon.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "driver/moonmarker.h"
#include "time/calendar.h"
#include "time/moon.h"

namespace {

TEST(MoonPosition, AgreesWithAnIndependentEphemeris) {
  // Geocentric apparent declination, and right ascension less the Greenwich
  // apparent sidereal time, from PyEphem 4.1.4.
  struct Case {
    DateTime utc;
    double lat, lon;
  };
  const Case cases[] = {
      {{0, 0, 0, 1, 1, 1945}, 19.834, 31.534},
      {{0, 17, 20, 20, 7, 1969}, -4.377, -55.990},    // the first landing
      {{0, 3, 11, 11, 8, 1999}, 15.811, 15.672},      // a total eclipse of the sun
      {{0, 21, 18, 8, 4, 2024}, 7.917, -94.974},      // new moon, another eclipse
      {{0, 49, 23, 23, 4, 2024}, -14.541, 1.696},     // full moon
      {{0, 0, 12, 15, 6, 2050}, 15.104, -49.316},
      {{0, 59, 23, 31, 12, 2099}, 9.791, 59.044},
  };
  for (const Case& c : cases) {
    double lat, lon;
    MoonPosition(DateToDayNumber(c.utc), lat, lon);
    EXPECT_NEAR(lat, c.lat, 0.05) << c.utc.year;
    EXPECT_NEAR(std::remainder(lon - c.lon, 360.0), 0, 0.05) << c.utc.year;
    EXPECT_GE(lon, -180);
    EXPECT_LE(lon, 180);
  }
}

class MoonShapes : public ::testing::Test {
 protected:
  void SetUp() override {
  }
};

// The marker's pixels as a set of (dx, dy).
std::set<std::pair<int, int>> Shape(double elongation, double towardsX, double towardsY) {
  int8_t dx[kMoonBoxPixels], dy[kMoonBoxPixels];
  const int n = MoonShape(elongation, towardsX, towardsY, dx, dy);
  std::set<std::pair<int, int>> s;
  for (int i = 0; i < n; ++i) s.insert({dx[i], dy[i]});
  return s;
}

TEST_F(MoonShapes, NewIsTheOutlineFullTheWholeDiscQuartersLitTowardsTheSun) {
  const auto full = Shape(180, 1, 0);
  const auto fresh = Shape(0, 1, 0);
  EXPECT_EQ(full.size(), 133u);  // the disc, 15 wide and 11 high
  EXPECT_TRUE(full.count({0, 0}) && full.count({-7, 0}) && full.count({7, 0}) && full.count({0, 5}));
  EXPECT_FALSE(full.count({-7, 5}));
  EXPECT_FALSE(fresh.count({0, 0}));
  for (const auto& p : fresh) EXPECT_TRUE(full.count(p));
  EXPECT_LT(fresh.size(), full.size() / 2);  // the outline alone

  struct Quarter {
    double towardsX, towardsY;
    std::pair<int, int> lit, dark;
  };
  const Quarter quarters[] = {
      {-1, 0, {-4, 0}, {4, 0}},  // sun to the west: waxing on a map with north up
      {1, 0, {4, 0}, {-4, 0}},
      {0, -1, {0, -3}, {0, 3}},  // sun to the north
      {1, 1, {3, 2}, {-3, -2}},
  };
  for (const Quarter& q : quarters) {
    const auto s = Shape(90, q.towardsX, q.towardsY);
    EXPECT_TRUE(s.count(q.lit)) << q.towardsX << "," << q.towardsY;
    EXPECT_FALSE(s.count(q.dark)) << q.towardsX << "," << q.towardsY;
  }
}

TEST_F(MoonShapes, AMonthShowsAtLeastEightShapesGrowingAndShrinking) {
  std::set<std::set<std::pair<int, int>>> shapes;
  size_t previous = 0;
  for (int e = 0; e <= 180; e += 15) {  // waxing, the sun to the west
    const auto s = Shape(e, -1, 0);
    EXPECT_GE(s.size(), previous) << e;
    previous = s.size();
    shapes.insert(s);
    shapes.insert(Shape(e, 1, 0));  // waning, the sun to the east
  }
  EXPECT_GE(shapes.size(), 8u);
}

}  // namespace
