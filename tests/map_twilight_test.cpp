// Twilight bands: the share of lit pixels at known sun altitudes, every
// pixel's level against its altitude, the band edges against the half-width
// formula, REV, SUNANGLE and a typed key, on rectangular and polar maps.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>

#include "map/twilight.h"
#include "map_testing.h"
#include "time/sun.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180;

class Twilight : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpMapTest();
    gd.planeMask = 8;  // as the display update leaves it
    sunState.sunAngleSin = std::sin(-50.0 / 60 * kDeg);
  }
};

void Paint(double sunLat, double sunLon, bool reversed = false) {
  std::memset(gd.planes[gd.drawPage][3], 0, kPlaneBytes);
  if (proj.isPolar)
    DrawTwilightPolar(sunLat, sunLon, reversed, sunState.sunAngleSin);
  else
    DrawTwilightRectangular(sunLat, sunLon, reversed, sunState.sunAngleSin);
}

// Lit pixels in the 4x4 window whose top left is (x - 2, y - 2): the patterns
// repeat every 4 pixels both ways, so any such window holds each share exactly.
int LitInWindow(int x, int y) {
  int n = 0;
  for (int j = y - 2; j < y + 2; ++j)
    for (int i = x - 2; i < x + 2; ++i) n += Lit(i, j);
  return n;
}

// Sine of the sun's altitude at (lat, lon) with the sun overhead at (sunLat, sunLon).
double AltitudeSine(double lat, double lon, double sunLat, double sunLon) {
  return std::sin(lat * kDeg) * std::sin(sunLat * kDeg) +
         std::cos(lat * kDeg) * std::cos(sunLat * kDeg) * std::cos((lon - sunLon) * kDeg);
}

// Every pixel's vector on polar maps (the shipped two, a narrower north map
// and a north map centred off the pole) is the one ScreenToPolar's latitude and
// longitude give, rounded the same way.
TEST_F(Twilight, PolarPixelVectorsAreThoseOfTheirLatitudeAndLongitude) {
  const double maps[][2] = {{90, 0}, {0, -90}, {90, 45}, {88, 30}};
  for (const auto& m : maps) {
    UseMap(m[0], m[1], -180, 180, true);
    int wrong = 0;
    for (int y = 0; y < 350; ++y) {
      for (int x = 0; x < 640; ++x) {
        double lat, lon;
        ScreenToPolar(static_cast<int16_t>(x), static_cast<int16_t>(y), lat, lon);
        const double cosLat = std::cos(lat * kDegToRad);
        const int16_t want[3] = {static_cast<int16_t>(std::lrint(cosLat * std::cos(lon * kDegToRad) * 32767)),
                                 static_cast<int16_t>(std::lrint(cosLat * std::sin(lon * kDegToRad) * 32767)),
                                 static_cast<int16_t>(std::lrint(std::sin(lat * kDegToRad) * 32767))};
        int16_t got[3];
        PolarPixelVector(x, y, got);
        if (!std::equal(want, want + 3, got) && ++wrong <= 3)
          ADD_FAILURE() << "map " << m[0] << ".." << m[1] << ", pixel " << x << "," << y << ": " << got[0] << " "
                        << got[1] << " " << got[2] << ", not " << want[0] << " " << want[1] << " " << want[2];
      }
    }
    EXPECT_EQ(wrong, 0) << "map " << m[0] << ".." << m[1];
  }
}

TEST_F(Twilight, ShareOfLitPixelsFollowsTheSunsAltitude) {
  struct Altitude {
    double degrees;
    int lit;  // of 16
  };
  const Altitude altitudes[] = {{5, 16}, {-3, 8}, {-9, 4}, {-15, 2}, {-25, 0}};
  struct Map {
    const char* name;
    std::function<void()> use;
    double lat;  // the latitude along which the points are taken
  };
  const Map maps[] = {
      {"regional rectangular", [] { UseMap(40, -40, 40, 160); }, 0},
      {"regional rectangular, 30 N", [] { UseMap(40, -40, 40, 160); }, 30},
      {"north polar", [] { UseMap(90, 0, -180, 180, true); }, 45},
      {"south polar", [] { UseMap(0, -90, -180, 180, true); }, -40},
  };
  for (const Map& m : maps) {
    m.use();
    Paint(0, 0);
    for (const Altitude& a : altitudes) {
      // East of the sun, where its altitude at m.lat is a.degrees.
      const double lon = std::acos(std::sin(a.degrees * kDeg) / std::cos(m.lat * kDeg)) / kDeg;
      int16_t x, y;
      MapToScreen(m.lat, lon, x, y);
      EXPECT_EQ(LitInWindow(x, y), a.lit) << m.name << ", altitude " << a.degrees << " at " << x << "," << y;
    }
  }
}

// The dither bit of a pixel at (x, y) whose altitude has sine s: the bands
// end at -18, -12 and -6 degrees, and light 1/8, 1/4 and 1/2 of the pixels in
// patterns that hold each other.
bool ExpectedLit(double s, int x, int y) {
  const double lowest[] = {-18, -12, -6};
  if (s >= sunState.sunAngleSin) return true;
  for (int k = 0; k < 3; ++k)
    if (s >= std::sin(lowest[k] * kDeg) && (kTwilightBandTable[k].pattern[y % 4] & (0x80 >> (x % 8))))
      return true;
  return false;
}

TEST(TwilightPatterns, LightAnEighthAQuarterAndAHalfAndHoldEachOther) {
  const int lit[] = {2, 4, 8};  // of the 16 pixels of a 4x4 cell
  for (int k = 0; k < kTwilightBands; ++k) {
    int n = 0;
    for (int r = 0; r < 4; ++r) {
      const uint8_t p = kTwilightBandTable[k].pattern[r];
      EXPECT_EQ(p >> 4, p & 15) << "pattern " << k << " repeats every 4 columns";
      n += std::popcount(static_cast<unsigned>(p & 15));
      if (k > 0) {
        EXPECT_EQ(kTwilightBandTable[k - 1].pattern[r] & ~p, 0) << k;
      }
    }
    EXPECT_EQ(n, lit[k]) << k;
  }
}

// Every pixel against its own sun altitude, leaving out those too close to a
// level's edge for a pixel's width to decide (the span ends are whole pixels).
void ExpectEveryPixelAtItsLevel(double sunLat, double sunLon, const char* what) {
  Paint(sunLat, sunLon);
  int checked = 0, wrong = 0;
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      double lat, lon;
      ScreenToMap(static_cast<int16_t>(x), static_cast<int16_t>(y), lat, lon);
      const double halfPixel = proj.isPolar ? 0.01 : 0.5 / proj.xScale;
      const bool at = ExpectedLit(AltitudeSine(lat, lon, sunLat, sunLon), x, y);
      if (at != ExpectedLit(AltitudeSine(lat, lon - halfPixel, sunLat, sunLon), x, y) ||
          at != ExpectedLit(AltitudeSine(lat, lon + halfPixel, sunLat, sunLon), x, y))
        continue;
      ++checked;
      if (Lit(x, y) != at && ++wrong <= 5) ADD_FAILURE() << what << ": pixel " << x << "," << y;
    }
  }
  EXPECT_EQ(wrong, 0) << what;
  EXPECT_GT(checked, 640 * 350 * 9 / 10) << what;
}

TEST_F(Twilight, EveryPixelShowsTheLevelOfItsAltitude) {
  UseMap(90, -90, -180, 180);
  ExpectEveryPixelAtItsLevel(23.44, 10, "world, June");
  ExpectEveryPixelAtItsLevel(-7, 170, "world, sun near the edge");
  UseMap(60, -60, 100, 250);
  ExpectEveryPixelAtItsLevel(-20, -160, "map across 180");
  UseMap(90, 0, -180, 180, true);
  ExpectEveryPixelAtItsLevel(23.44, 30, "north polar, June");
  ExpectEveryPixelAtItsLevel(-15, -100, "north polar, November");
  UseMap(0, -90, -180, 180, true);
  ExpectEveryPixelAtItsLevel(-23.44, 60, "south polar, December");
  // A lit edge below the civil band's: the lit side takes the band's place.
  sunState.sunAngleSin = std::sin(-8 * kDeg);
  UseMap(90, -90, -180, 180);
  ExpectEveryPixelAtItsLevel(10, 0, "world, SUNANGLE-8");
  UseMap(90, 0, -180, 180, true);
  ExpectEveryPixelAtItsLevel(10, 0, "north polar, SUNANGLE-8");
}

// The rightmost lit pixel x <= from of row y with x mod 4 = c (-1 if none).
int RightmostLit(int y, int c, int from) {
  for (int x = from - ((from - c) % 4 + 4) % 4; x >= 0; x -= 4)
    if (Lit(x, y)) return x;
  return -1;
}

TEST_F(Twilight, BandEdgesFollowTheHalfWidthFormula) {
  UseMap(90, -90, -180, 180);
  const double sunLat = 10, sunLon = -30;
  Paint(sunLat, sunLon);
  // The east edges, searched from the meridian opposite the sun (the west
  // edges come round the map's end beyond it). On rows 4n the columns 4m + 2 belong to the civil pattern alone, 4m to
  // the nautical and astronomical ones; on rows 4n + 1 the columns 4m + 3 to
  // the civil and nautical ones.
  struct Edge {
    double altitude;
    int rowInCell, column;
  };
  const Edge edges[] = {{-6, 0, 2}, {-12, 1, 3}, {-18, 0, 0}};
  for (int y : {60, 120, 200, 280}) {
    for (const Edge& e : edges) {
      const int row = y + e.rowInCell;
      const double phi = YToLat(static_cast<int16_t>(row)) * kDeg;
      const double cosH = (std::sin(e.altitude * kDeg) - std::sin(phi) * std::sin(sunLat * kDeg)) /
                          (std::cos(phi) * std::cos(sunLat * kDeg));
      const int edge = LonToX(sunLon + std::acos(cosH) / kDeg);
      EXPECT_EQ(RightmostLit(row, e.column, LonToX(sunLon + 179)), edge - ((edge - e.column) % 4 + 4) % 4)
          << "altitude " << e.altitude << ", row " << row;
    }
  }
}

TEST_F(Twilight, ReverseBandsSurroundTheAntipode) {
  for (bool polar : {false, true}) {
    UseMap(90, polar ? 0 : -90, -180, 180, polar);
    Paint(20, 30, true);
    const std::vector<uint8_t> reversed(gd.planes[gd.drawPage][3], gd.planes[gd.drawPage][3] + 28000);
    Paint(-20, -150);
    EXPECT_TRUE(std::equal(reversed.begin(), reversed.end(), gd.planes[gd.drawPage][3])) << polar;
  }
}

TEST_F(Twilight, KeyTypedBeforeThePassDrawsNothing) {
  keyTailMark = static_cast<uint16_t>(KeyTail() + 1);
  for (bool polar : {false, true}) {
    UseMap(90, polar ? 0 : -90, -180, 180, polar);
    Paint(10, 0);
    int lit = 0;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) lit += Lit(x, y);
    EXPECT_EQ(lit, 0) << polar;
  }
}

}  // namespace
