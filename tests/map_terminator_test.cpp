// Day/night terminator: rectangular rows in both forms, the whole-row and
// window cases, and the polar trace with its fill seed.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "map/terminator.h"
#include "map_testing.h"

namespace {

constexpr double kDeg = 0.017453292519943295;

class Terminator : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpMapTest();
    UseMap(90, -90, -180, 180);
    gd.planeMask = 8;  // as the display update leaves it
  }
};

// The lit pixels of a row as a 640-character picture ('#' lit).
std::string RowPicture(int y) {
  std::string s(640, '.');
  for (int x = 0; x < 640; ++x)
    if (Lit(x, y)) s[x] = '#';
  return s;
}

std::string LitRange(int from, int to) {
  std::string s(640, '.');
  for (int x = from; x <= to; ++x) s[x] = '#';
  return s;
}

void Paint(bool fast, double sunLat, double sunLon, bool reversed = false) {
  std::memset(gd.planes[gd.drawPage][3], 0, kPlaneBytes);
  DrawDaylightRectangular(sunLat, sunLon, reversed, fast);
}

TEST_F(Terminator, EquinoxLightsHalfTheMap) {
  Paint(false, 0, 0);
  // Row 0 is latitude 90, where the half-width comes out as 0: one pixel
  // at the sun's column.
  EXPECT_EQ(RowPicture(0), LitRange(320, 320));
  for (int y = 1; y < 350; ++y) ASSERT_EQ(RowPicture(y), LitRange(160, 480)) << y;
}

TEST_F(Terminator, SolsticePolarDayAndNight) {
  for (bool fast : {false, true}) {
    Paint(fast, 23.44, 0);
    SCOPED_TRACE(fast ? "FAST" : "SLOW");
    int lastFull = LatToY(66.56) - 1;  // 45
    for (int y = 0; y <= lastFull; ++y) ASSERT_EQ(RowPicture(y), LitRange(0, 639)) << y;
    for (int y = LatToY(-66.56) + 1; y < 350; ++y) ASSERT_EQ(RowPicture(y), std::string(640, '.')) << y;
    EXPECT_EQ(RowPicture(175), LitRange(160, 480));  // the equator
  }
  // Southern summer: the mirror image.
  Paint(false, -23.44, 0);
  EXPECT_EQ(RowPicture(349), LitRange(0, 639));
  EXPECT_EQ(RowPicture(0), std::string(640, '.'));
}

TEST_F(Terminator, FullyLitRowWrapsIntoTheWholeRow) {
  // At 23.2 degrees the band's first row lies north of the terminator, so
  // its half-width is 180: west -170, east 190 -> two spans, the whole row.
  for (bool fast : {false, true}) {
    Paint(fast, 23.2, 10);
    int rowA = LatToY(90 - 23.2);
    EXPECT_EQ(RowPicture(rowA), LitRange(0, 639)) << fast;
    EXPECT_EQ(RowPicture(rowA - 1), LitRange(0, 639)) << fast;
  }
}

TEST_F(Terminator, SpansSplitAtTheWindowOfAMapAcross180) {
  UseMap(60, -60, 100, 250);  // window 100..460
  Paint(false, 0, 60);        // the sun at 60 E comes into the window as 420
  // Day from -30 to 150: on this map 100..150 (x 0..213), and the part
  // east of the window's end clamps to the last column.
  std::string expected = LitRange(0, 213);
  expected[639] = '#';
  EXPECT_EQ(RowPicture(175), expected);
}

TEST_F(Terminator, RegionalMapClampsADistantDayToItsEdge) {
  UseMap(-30, -60, 0, 40);
  Paint(false, 20, -100);  // day ends well west of the map
  for (int y : {0, 175, 349}) EXPECT_EQ(RowPicture(y), LitRange(0, 0)) << y;
}

TEST_F(Terminator, ReversePaintsTheAntipode) {
  for (bool fast : {false, true}) {
    Paint(fast, 20, 30, true);
    std::vector<std::string> reversed;
    for (int y = 0; y < 350; ++y) reversed.push_back(RowPicture(y));
    Paint(fast, -20, -150);
    for (int y = 0; y < 350; ++y) ASSERT_EQ(RowPicture(y), reversed[y]) << y;
  }
}

// Columns where a row changes between dark and lit (a lit column 0 or 639
// counts as an edge at the screen border).
std::vector<int> Edges(const std::string& row) {
  std::vector<int> e;
  char previous = '.';
  for (int x = 0; x <= 640; ++x) {
    char c = x < 640 ? row[x] : '.';
    if (c != previous) e.push_back(x);
    previous = c;
  }
  return e;
}

// The row sines of one terminator serve the next only for the same rows of
// the same map: each picture is the same whichever came before it. The
// second case has the first one's band rows and row step on another map.
TEST_F(Terminator, SameDaylightAfterOtherBandsAndMaps) {
  auto plane = [] { return std::string(reinterpret_cast<const char*>(gd.planes[gd.drawPage][3]), 28000); };
  struct Case {
    double top, bottom, sunLat;
  };
  const Case cases[] = {{90, -90, 10}, {80, -100, 20}, {60, -60, 10}, {90, -90, 14}};
  std::vector<std::string> first(std::size(cases));
  for (int round = 0; round < 2; ++round)
    for (size_t n = 0; n < std::size(cases); ++n) {
      const size_t i = round == 0 ? n : std::size(cases) - 1 - n;
      UseMap(cases[i].top, cases[i].bottom, -180, 180);
      Paint(false, cases[i].sunLat, 0);
      if (round == 0) first[i] = plane();
      EXPECT_EQ(plane(), first[i]) << "case " << i;
    }
}

TEST_F(Terminator, FastAgreesWithSlowWithinAPixel) {
  // The fixed-point rows carry the latitude as a binary angle advanced by a
  // rounded step (-94 units for -93.62 on the world map), so the error grows
  // down the band. From 60 N down to 45 S span ends agree within a pixel;
  // near the polar edges of the band, where the day's width changes fastest,
  // and below 45 S, where the drift has grown to half a degree, they move
  // by a few pixels.
  for (double sunLat : {-23.44, -10.0, -0.5, 5.0, 17.3, 23.44}) {
    int rowA = LatToY(90 - std::fabs(sunLat));
    Paint(false, sunLat, 37.5);
    std::vector<std::string> slow;
    for (int y = 0; y < 350; ++y) slow.push_back(RowPicture(y));
    Paint(true, sunLat, 37.5);
    for (int y = 0; y < 350; ++y) {
      auto fast = Edges(RowPicture(y));
      auto exact = Edges(slow[y]);
      double lat = YToLat(static_cast<int16_t>(y));
      if (y <= rowA || lat > 60 || lat < -45) continue;
      ASSERT_EQ(fast.size(), exact.size()) << sunLat << " row " << y;
      for (size_t i = 0; i < fast.size(); ++i)
        EXPECT_LE(std::abs(fast[i] - exact[i]), 1) << sunLat << " row " << y;
    }
  }
}

TEST_F(Terminator, FastLightsTheEquinoxTopRowWhole) {
  // At latitude 90 with the sun on the equator the fixed-point form finds
  // no width either, and takes the sign test of latitude 16384 against 0 as
  // "same hemisphere": the whole row, where the floating-point form gives
  // one pixel.
  Paint(true, 0, 0);
  EXPECT_EQ(RowPicture(0), LitRange(0, 639));
  Paint(false, 0, 0);
  EXPECT_EQ(RowPicture(0), LitRange(320, 320));
}

TEST_F(Terminator, KeyTypedBeforeThePassDrawsNothing) {
  keyTailMark = static_cast<uint16_t>(KeyTail() + 1);
  Paint(false, 23.44, 0);
  for (int y = 0; y < 350; ++y) ASSERT_EQ(RowPicture(y), std::string(640, '.'));
  UseMap(90, 0, -180, 180, true);
  std::memset(gd.planes[0][3], 0, kPlaneBytes);
  DrawDaylightPolar(0, 45, false);
  int lit = 0;
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) lit += Lit(x, y);
  EXPECT_EQ(lit, 0);  // one point traced, no line yet, no fill
}

class PolarTerminator : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpMapTest();
    gd.planeMask = 8;
  }
};

int LitCount() {
  int n = 0;
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) n += Lit(x, y);
  return n;
}

TEST_F(PolarTerminator, FillsTheSunsSide) {
  struct { double top, bottom, sunLat, sunLon, styleReal; int litX, litY, darkX, darkY; } cases[] = {
      // Sun at 0 N 45 E projects to (546, 340), the seed.
      {90, 0, 0, 45, 0, 638, 348, 1, 1},
      {90, 0, 0, 45, 0, 546, 340, 94, 10},
      // REV takes the seed from the antipode: the night side lights.
      {90, 0, 0, 45, 180, 1, 1, 638, 348},
      // South polar: 45 E projects up and right, seed (638, 1).
      {0, -90, 0, 45, 0, 638, 1, 1, 348},
      {90, 0, 20, -100, 0, 1, 174, 600, 300},
  };
  for (auto& c : cases) {
    UseMap(c.top, c.bottom, -180, 180, true);
    std::memset(gd.planes[0][3], 0, kPlaneBytes);
    DrawDaylightPolar(c.sunLat, c.sunLon, c.styleReal == 180);
    SCOPED_TRACE(testing::Message() << c.top << " sun " << c.sunLat << "," << c.sunLon);
    EXPECT_TRUE(Lit(c.litX, c.litY));
    EXPECT_FALSE(Lit(c.darkX, c.darkY));
    int n = LitCount();
    EXPECT_GT(n, 640 * 350 / 5);
    EXPECT_LT(n, 640 * 350 * 4 / 5);
  }
}

TEST_F(PolarTerminator, EquinoxLineRunsThroughThePole) {
  UseMap(90, 0, -180, 180, true);
  DrawDaylightPolar(0, 0, false);
  // The sun straight below the pole: day fills the lower half, the line
  // is the horizontal through the pole.
  EXPECT_TRUE(Lit(320, 175));
  EXPECT_TRUE(Lit(100, 175));
  EXPECT_TRUE(Lit(320, 300));
  EXPECT_FALSE(Lit(320, 100));
}

TEST_F(PolarTerminator, LitWhereTheSunStandsAboveTheHorizonWhateverTheRange) {
  // Each pixel of the map clearly away from the terminator is lit exactly
  // when the sun's altitude there is positive.
  struct { double top, bottom, sunLat, sunLon, styleReal; } cases[] = {
      {90, -30, 23.44, 0, 0},   {90, -30, 23.44, 135, 0}, {90, -30, -23.44, -60, 0},
      {90, -60, 10, 170, 0},    {90, 0, 0, 45, 0},         {90, 0, -23.44, 30, 0},
      {90, 60, 23.44, -90, 0},  {30, -90, -23.44, 0, 0},   {60, -90, 5, 100, 0},
      {90, -30, 23.44, 0, 180}, {0, -90, 0, 45, 180},
  };
  for (auto& c : cases) {
    UseMap(c.top, c.bottom, -180, 180, true);
    std::memset(gd.planes[0][3], 0, kPlaneBytes);
    DrawDaylightPolar(c.sunLat, c.sunLon, c.styleReal == 180);
    SCOPED_TRACE(testing::Message() << c.top << ".." << c.bottom << " sun " << c.sunLat << ","
                                    << c.sunLon << " style " << c.styleReal);
    const double range = std::fabs(c.top - c.bottom);
    const double d = (c.styleReal > 10 ? -c.sunLat : c.sunLat) * kDeg;
    const double sunLon = c.sunLon + c.styleReal;
    int checked = 0, wrong = 0;
    for (int y = 1; y < 349; y += 3)
      for (int x = 1; x < 639; x += 3) {
        double lat, lon;
        ScreenToPolar(static_cast<int16_t>(x), static_cast<int16_t>(y), lat, lon);
        const double fromCentre = c.top > 85 ? c.top - lat : lat - c.bottom;
        if (fromCentre > range) continue;
        const double altitude = std::sin(lat * kDeg) * std::sin(d) +
                                std::cos(lat * kDeg) * std::cos(d) * std::cos((lon - sunLon) * kDeg);
        if (std::fabs(altitude) < 0.05) continue;
        ++checked;
        if (Lit(x, y) != (altitude > 0)) ++wrong;
      }
    EXPECT_GT(checked, 1000);
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(PolarTerminator, SeedAlreadyLitLeavesOnlyTheLine) {
  UseMap(90, 0, -180, 180, true);
  SetPixel(546, 340, 8);  // as if the traced line passed through the seed, the sub-solar point
  DrawDaylightPolar(0, 45, false);
  EXPECT_FALSE(Lit(638, 348));
  EXPECT_FALSE(Lit(546, 300));
  int n = LitCount();
  EXPECT_GT(n, 100);   // the line itself
  EXPECT_LT(n, 2000);
}

}  // namespace
