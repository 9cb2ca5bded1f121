// Distance measurement: great-circle readouts, their layout, the rest rule,
// dragging a point, polar picking and the picture put back afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "config/colours.h"
#include "map/measure.h"
#include "map_tool_testing.h"
#include "time/trig.h"

namespace {

// The two texts are compared whole, padding included: each number fills seven characters, so "
// 9999.7" takes as much room as "19999.4".
struct DistanceCase {
  double lat1, lon1, lat2, lon2;
  const char* km;
  const char* miles;
};

// The pairs cover the ends of the range, angles 0 and pi, and the quarter circle between them.
// From a pole the longitude must not matter, so 90 N to 0 N, 123 E is still a quarter: 19999.4 / 2
// = 9999.7 km.
TEST(MeasureDistance, IdenticalAntipodalAndQuarterCirclePoints) {
  SetUpMapTest();
  const DistanceCase cases[] = {
      {0, 0, 0, 0, "1-n:    0.0 km/", "    0.0 mi"},
      {51.5, -0.1, 51.5, -0.1, "1-n:    0.0 km/", "    0.0 mi"},
      {0, 0, 0, 180, "1-n:19999.4 km/", "12428.1 mi"},
      {90, 0, -90, 0, "1-n:19999.4 km/", "12428.1 mi"},
      {0, 0, 0, 90, "1-n: 9999.7 km/", " 6214.1 mi"},
      {0, -45, 0, 45, "1-n: 9999.7 km/", " 6214.1 mi"},
      {90, 0, 0, 123, "1-n: 9999.7 km/", " 6214.1 mi"},
      // Rounding takes the half chord of this pair a unit past 1.
      {-9.830305070135736, 79.7544116426817, 9.830305070135736, -100.2455883573183,
       "1-n:19999.4 km/", "12428.1 mi"},
  };
  for (const DistanceCase& c : cases) {
    const double theta = CentralAngle(c.lat1, c.lon1, c.lat2, c.lon2);
    EXPECT_EQ(PairKmText(1, theta), c.km) << c.lat1 << " " << c.lon1 << " " << c.lat2 << " " << c.lon2;
    EXPECT_EQ(PairMilesText(theta), c.miles) << c.lat1 << " " << c.lon1;
  }
  EXPECT_EQ(CentralAngle(0, 0, 0, 180), M_PI);
  // An arc sine of more than 1 would be NaN, which fails this comparison. The tolerance is needed
  // because near the antipode a rounding error of about 1e-16 in the squared half chord shifts the
  // angle by about 1e-8.
  EXPECT_NEAR(CentralAngle(-9.830305070135736, 79.7544116426817, 9.830305070135736, -100.2455883573183),
              M_PI, 1e-7);
}

class Measure : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    // The whole world spans 640 by 350 pixels, so 90 E lies at (90 + 180) * 640 / 360 = 480 and
    // the equator at 350 / 2 = 175.
    UseMap(90, -90, -180, 180);
    // The readouts are drawn in the font the legend left.
    std::filesystem::copy_file(std::filesystem::path(DG_SOURCE_DATA_DIR) / "8x9.fon", folder.path / "8x9.fon");
    gd.fontIndex = 1;
    Slot(1, 0, 0);
    Slot(2, 0, 180);
    Slot(3, 0, 90);  // the pointer starts on point 3: (480, 175)
  }
  void Slot(int k, double lat, double lon) {
    slotLat[k] = lat;
    slotLon[k] = lon;
  }
  // The keys must be scripted before RunMeasure starts, since it takes its input from them. The
  // texts it draws are then read back with TextsAt, by the row they stand on.
  void Run(const std::string& keys) {
    Script(keys);
    RunMeasure(slotLat, slotLon);
  }
  // Four elements let the point numbers 1 to 3 serve as indexes; the tests leave element 0 at
  // zero.
  double slotLat[4] = {}, slotLon[4] = {};  // place slots 1..3
};

constexpr const char* kRest = "aaaaaaaa";  // passes that leave the pointer where it is

TEST_F(Measure, ReadoutsOfAllPointsAndPairsInTheirPlaces) {
  Run(kRest);
  const std::vector<std::string> positions = TextsAt(335);
  // Stops here if texts are missing, because the copy of the first nine below would otherwise read
  // past the end.
  ASSERT_GE(positions.size(), 9u);
  const std::vector<std::string> firstPositions(positions.begin(), positions.begin() + 9);
  // Each point has three texts: number, latitude and longitude. Its block starts 210 pixels after
  // the previous one (12, 222, 432), with the parts at offsets 0, 24 and 112. The second number
  // goes with the point: 11, 13 or 15.
  EXPECT_EQ(firstPositions, (std::vector<std::string>{
                                "12 11 1: ", "36 11    0 00 00N", "124 11    0 00 00E",
                                "222 13 2: ", "246 13    0 00 00N", "334 13  180 00 00E",
                                "432 15 3: ", "456 15    0 00 00N", "544 15   90 00 00E"}));
  const std::vector<std::string> distances = TextsAt(321);
  ASSERT_GE(distances.size(), 9u);
  const std::vector<std::string> firstDistances(distances.begin(), distances.begin() + 9);
  // The pairs 1-2, 1-3 and 2-3 use the same three blocks. The second point's digit is drawn
  // separately over the n, two 8-pixel characters in: 12 + 16 = 28. It carries its own point's
  // number, so the 2 of pair 1-2 has 13 while the rest has 11.
  EXPECT_EQ(firstDistances, (std::vector<std::string>{
                                "12 11 1-n:19999.4 km/", "132 11 12428.1 mi", "28 13 2",
                                "222 11 1-n: 9999.7 km/", "342 11  6214.1 mi", "238 15 3",
                                "432 13 2-n: 9999.7 km/", "552 13  6214.1 mi", "448 15 3"}));
  // While the pointer rests, only point 3 and its pairs are written again.
  for (size_t k = 9; k < positions.size(); ++k) EXPECT_NE(positions[k].find(" 15 "), std::string::npos);
  // The accepted columns belong to pairs 1-3 and 2-3. Pair 1-2 at 12, 132 and 28 is missing from
  // the list, as neither of its points moves with the pointer.
  for (size_t k = 9; k < distances.size(); ++k)
    EXPECT_TRUE(distances[k].rfind("222 ", 0) == 0 || distances[k].rfind("342 ", 0) == 0 ||
                distances[k].rfind("238 ", 0) == 0 || distances[k].rfind("432 ", 0) == 0 ||
                distances[k].rfind("552 ", 0) == 0 || distances[k].rfind("448 ", 0) == 0)
        << distances[k];
  // Without later texts the two loops above would pass without checking anything.
  EXPECT_GT(positions.size(), 9u);
}

TEST_F(Measure, ReadoutsWaitUntilThePointerRests) {
  // Four steps right and four left cancel out, so returning to the start does not count as
  // resting. It also means the second run can count from x 480 again.
  Run("{right}{left}{right}{left}{right}{left}{right}{left}");
  EXPECT_TRUE(TextsAt(335).empty());
  EXPECT_TRUE(TextsAt(321).empty());

  Run(std::string("{right}{left}{right}{left}{right}") + kRest);
  const std::vector<std::string> positions = TextsAt(335);
  ASSERT_GE(positions.size(), 9u);
  // Three steps right and two left end at 480 + 1 = 481.
  EXPECT_EQ(positions[8], "544 15 " + FormatDegMinSec(XToLon(481), "EW"));
}

// Point 2 is placed 1 degree from point 1, less than 2 pixels at 640 / 360 pixels per degree.
TEST_F(Measure, CtrlSetsPointOneThenThePointerMovesOnAndThePictureComesBackExactly) {
  // Markers of points 1 and 2 overlap; the picture from before comes back.
  Slot(2, 0, 1);
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) SetPixel(x, y, (x / 7 + y / 5) % 8);
  // Static because four planes of 32768 bytes make 128 KB, a lot for the stack.
  static uint8_t before[4][kPlaneBytes];
  std::memcpy(before, gd.planes[0], sizeof before);

  // A click (Ctrl pressed and released) sets point 1 where the pointer is;
  // the pointer then moves on without it.
  Run(std::string("{ctrl}{ctrl}{right}{right}{right}") + kRest);
  const std::vector<std::string> positions = TextsAt(335);
  ASSERT_GE(positions.size(), 9u);
  // Point 1 stays at 480, where the click put it, although the pointer went on to 480 + 3 = 483.
  EXPECT_EQ(positions[2], "124 11 " + FormatDegMinSec(XToLon(480), "EW"));
  EXPECT_EQ(positions.back(), "544 15 " + FormatDegMinSec(XToLon(483), "EW"));  // point 3, drawn last
  const std::vector<std::string> distances = TextsAt(321);
  ASSERT_GE(distances.size(), 1u);
  // Pair 1-2 is measured from the new place of point 1, about 89 degrees from point 2.
  EXPECT_EQ(distances[0], "12 11 " + PairKmText(1, CentralAngle(0, XToLon(480), 0, 1)));

  // Compares the planes in full, including the bytes beyond the 28000 of the visible picture.
  EXPECT_EQ(0, std::memcmp(before, gd.planes[0], sizeof before));
  EXPECT_EQ(gd.shownPage, 0);
  EXPECT_EQ(0, std::memcmp(gd.loadedPalette, screenPalette, sizeof screenPalette));
  EXPECT_FALSE(pointer.pointerVisible);
}

TEST_F(Measure, APolarCornerBeyondTheOuterCircleMeasuresAsItsPoint) {
  UseMap(90, 0, -180, 180, true);
  Run(std::string("{home}") + kRest);
  double lat, lon;
  ScreenToPolar(0, 0, lat, lon);
  // If the corner lay inside the map, the checks below would not show that latitudes past the edge
  // are left unclamped.
  ASSERT_LT(lat, 0);  // beyond the map's bottom latitude
  const std::vector<std::string> positions = TextsAt(335);
  ASSERT_GE(positions.size(), 9u);
  EXPECT_EQ(positions[7], "456 15 " + FormatDegMinSec(lat, "NS"));
  EXPECT_EQ(positions[8], "544 15 " + FormatDegMinSec(lon, "EW"));
  const std::vector<std::string> distances = TextsAt(321);
  ASSERT_GE(distances.size(), 4u);
  // Three texts per pair make index 3 the start of pair 1-3, with point 1 still at 0, 0.
  EXPECT_EQ(distances[3], "222 11 " + PairKmText(1, CentralAngle(0, 0, lat, lon)));
}

}  // namespace
