// Map projections: rectangular clamps, polar positions, the 16-bit wrap and
// the way back from the screen.
#include <gtest/gtest.h>

#include <cmath>

#include "map_testing.h"

namespace {

class MapProjection_ : public ::testing::Test {
 protected:
  void SetUp() override { SetUpMapTest(); }
};

TEST_F(MapProjection_, RectangularConversionsClampToTheScreen) {
  UseMap(90, -90, -180, 180);
  EXPECT_DOUBLE_EQ(proj.xScale, 640.0 / 360);
  EXPECT_DOUBLE_EQ(proj.yScale, 350.0 / 180);
  struct { double lon; int x; } lons[] = {{-200, 0}, {-180, 0}, {0, 320}, {180, 639}, {500, 639}};
  for (auto c : lons) EXPECT_EQ(LonToX(c.lon), c.x) << c.lon;
  struct { double lat; int y; } lats[] = {{95, 0}, {90, 0}, {0, 175}, {-90, 349}, {-400, 349}};
  for (auto c : lats) EXPECT_EQ(LatToY(c.lat), c.y) << c.lat;
  // The way back does not clamp.
  EXPECT_DOUBLE_EQ(XToLon(-10), -180 - 10 / (640.0 / 360));
  EXPECT_DOUBLE_EQ(YToLat(700), 90 - 700 / (350.0 / 180));
}

TEST_F(MapProjection_, RectangularRoundsHalvesToEven) {
  // 640 pixels over 64 degrees: 10 per degree, so 0.05 degree is half a pixel.
  UseMap(10, -25, 0, 64);
  EXPECT_EQ(LonToX(0.25), 2);   // 2.5 -> 2
  EXPECT_EQ(LonToX(0.35), 4);   // 3.5 -> 4
}

TEST_F(MapProjection_, NorthPolarPositions) {
  UseMap(90, 0, -180, 180, true);
  EXPECT_EQ(proj.polarCentreX, 320);
  EXPECT_EQ(proj.polarCentreY, 175);
  struct { double lat, lon; int x, y; } cases[] = {
      {90, 0, 320, 175}, {0, 0, 320, 408}, {0, 90, 640, 175}, {0, 45, 546, 340}, {0, 180, 320, -58}};
  for (auto c : cases) {
    int16_t x, y;
    PolarToScreen(c.lat, c.lon, x, y);
    EXPECT_EQ(x, c.x) << c.lat << " " << c.lon;
    EXPECT_EQ(y, c.y) << c.lat << " " << c.lon;
  }
}

TEST_F(MapProjection_, SouthPolarPointsLongitudeZeroUp) {
  UseMap(0, -90, -180, 180, true);
  int16_t x, y;
  PolarToScreen(0, 0, x, y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 175 - 233);
  PolarToScreen(0, 90, x, y);
  EXPECT_EQ(x, 640);
  EXPECT_EQ(y, 175);
}

TEST_F(MapProjection_, PolarToScreenKeepsTheLow16Bits) {
  UseMap(90, 0, -180, 180, true);
  // Far enough from the pole that the offset passes 32767: it wraps, it is
  // neither clamped nor saturated.
  double lat = 90 - 40000 / proj.polarYScale;
  int16_t x, y;
  PolarToScreen(lat, 0, x, y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, static_cast<int16_t>(175 + 40000 - 65536));
}

TEST_F(MapProjection_, ScreenToPolarAtTheCentreAndAroundIt) {
  struct { double top, bottom; int x, y; double lat, lon; } cases[] = {
      // The centre gives the pole and longitude 90 on both kinds.
      {90, 0, 320, 175, 90, 90},
      {0, -90, 320, 175, -90, 90},
      // North: 0 below the pole, 90 to the right, 270 to the left.
      {90, 0, 320, 408, 90 - 233 / (175.0 / 90 / 0.75), 0},
      {90, 0, 500, 175, 90 - 180 / (320.0 / 90), 90},
      {90, 0, 140, 175, 90 - 180 / (320.0 / 90), 270},
      // South: 0 above, 180 below, -90 to the left.
      {0, -90, 320, 100, -90 + 75 / (175.0 / 90 / 0.75), 0},
      {0, -90, 320, 300, -90 + 125 / (175.0 / 90 / 0.75), 180},
      {0, -90, 140, 175, -90 + 180 / (320.0 / 90), -90},
  };
  for (auto c : cases) {
    UseMap(c.top, c.bottom, -180, 180, true);
    double lat, lon;
    ScreenToPolar(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), lat, lon);
    EXPECT_NEAR(lat, c.lat, 1e-9) << c.top << " " << c.x << "," << c.y;
    EXPECT_NEAR(lon, c.lon, 1e-9) << c.top << " " << c.x << "," << c.y;
  }
}

TEST_F(MapProjection_, ScreenToPolarLongitudeRanges) {
  for (double top : {90.0, 0.0}) {
    UseMap(top, top - 90, -180, 180, true);
    for (int x = 0; x < 640; x += 7)
      for (int y = 0; y < 350; y += 5) {
        double lat, lon;
        ScreenToPolar(static_cast<int16_t>(x), static_cast<int16_t>(y), lat, lon);
        if (top > 85) {
          EXPECT_GE(lon, 0);
          EXPECT_LT(lon, 360);
        } else {
          EXPECT_GT(lon, -180);
          EXPECT_LE(lon, 180);
        }
        // Back to the same pixel, within the rounding.
        int16_t px, py;
        PolarToScreen(lat, lon, px, py);
        EXPECT_NEAR(px, x, 1);
        EXPECT_NEAR(py, y, 1);
      }
  }
}

TEST_F(MapProjection_, TopLatitude85IsSouthPolar) {
  UseMap(85, -90, -180, 180, true);
  int16_t x, y;
  PolarToScreen(-90, 0, x, y);  // the south pole is the centre
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 175);
  EXPECT_DOUBLE_EQ(proj.traceStartAngle, -1.3 * 175 * kDegToRad + M_PI);
}

TEST_F(MapProjection_, TraceAnglesOfThePolarTerminator) {
  UseMap(90, 0, -180, 180, true);
  EXPECT_DOUBLE_EQ(proj.traceStartAngle, -1.3 * 90 * kDegToRad);  // -117 degrees
  EXPECT_NEAR(proj.traceAngleStep * kRadToDeg, 2.34, 1e-12);
  EXPECT_DOUBLE_EQ(proj.polarYScale, (175.0 / 90) / 0.75);
  UseMap(0, -90, -180, 180, true);
  EXPECT_DOUBLE_EQ(proj.traceStartAngle, -1.3 * 90 * kDegToRad + M_PI);
  EXPECT_NEAR(proj.traceAngleStep * kRadToDeg, 2.34, 1e-12);
}

}  // namespace
