// Sun position, EQUI corrections and the sunrise/sunset text.
#include "time/sun.h"

#include <gtest/gtest.h>

#include <cmath>

#include "time/trig.h"

namespace {

class Sun : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildTrigTables();
    sunState = SunState{};
  }
};

TEST_F(Sun, TellingPositions) {
  struct Case { DayNumber t; double lat, lon; } cases[] = {
      {16120.5, -11.648053382160022, 3.4186963048224244},
      {20089.5, -23.08348449524486, 0.6106205912993454},
      {1.75, -23.0100982342962, -89.27734776999351},
      {16150.644444444444, -0.14581176214140612, 0},
  };
  for (const Case& c : cases) {
    double lat = 1, lon = 1;
    SunPosition(c.t, lat, lon);
    EXPECT_EQ(lat, c.lat) << c.t;
    if (c.lon != 0) {
      EXPECT_EQ(lon, c.lon) << c.t;
    }
    EXPECT_GE(lon, -180);
    EXPECT_LE(lon, 180);
  }
}

TEST_F(Sun, LongitudeWrapKeeps180) {
  // Longitude falls by 360 degrees a day: step through a day and check the
  // wrap keeps every value in [-180, 180] and the steps continuous.
  double lat, previous;
  SunPosition(16120.0, lat, previous);
  for (int k = 1; k <= 1440; k++) {
    double lon;
    SunPosition(16120.0 + k / 1440.0, lat, lon);
    ASSERT_GE(lon, -180);
    ASSERT_LE(lon, 180);
    double step = lon - previous;
    if (step > 180) step -= 360;
    ASSERT_NEAR(step, -0.25, 0.01) << k;
    previous = lon;
  }
}

TEST_F(Sun, EquinoxCorrection) {
  const DayNumber equinox = 16150.644444444444;  // 20 March 1989, 15:28 UT
  double before15, lat, lon;
  SunPosition(equinox + 15, before15, lon);
  EXPECT_EQ(before15, 5.6878627008482745);
  double before30;
  SunPosition(equinox + 30, before30, lon);
  double before40;
  SunPosition(equinox - 40, before40, lon);

  AddEquinoxCorrection(equinox);
  ASSERT_EQ(sunState.equinoxCount, 1);
  EXPECT_EQ(sunState.equinoxTime[1], equinox);
  SunPosition(equinox, lat, lon);
  EXPECT_EQ(lat, 0.0);
  SunPosition(equinox + 15, lat, lon);
  EXPECT_EQ(lat, 5.760768581918978);
  SunPosition(equinox + 30, lat, lon);
  EXPECT_EQ(lat, before30);
  SunPosition(equinox - 40, lat, lon);
  EXPECT_EQ(lat, before40);
}

TEST_F(Sun, EquinoxLimit) {
  // With twenty in place a new one replaces the twentieth.
  for (int k = 1; k <= 19; k++) AddEquinoxCorrection(16150.0 + k);
  AddEquinoxCorrection(16515.0);
  ASSERT_EQ(sunState.equinoxCount, 20);
  AddEquinoxCorrection(16881.0);
  EXPECT_EQ(sunState.equinoxCount, 20);
  EXPECT_EQ(sunState.equinoxTime[20], 16881.0);
  EXPECT_EQ(sunState.equinoxTime[19], 16169.0);
}

TEST_F(Sun, SunriseSunsetText) {
  const double d2r = 0.017453292519943295;
  struct Case { double dayFraction, sunLat, sunLon, homeLatDeg, homeLonDeg; const char* text; } cases[] = {
      {0.5, -11.648053382160022, 3.4186963048224244, 38.8977, -77.0365, "Sun rise/set=11:56/22:48"},
      {0.5, 0, 0, 0, 0, "Sun rise/set=05:57/18:03"},
      {0.5, -23, 0, 80, 0, "Dark all day"},
      {0.5, 23, 0, 80, 0, "Light all day"},
      {0.5, 10, 0, 90, 0, "Light all day"},
      {0.5, 0, 0, 90, 0, "Light all day"},
      {0.5, -10, 0, 90, 0, "Dark all day"},
      {0.5, -10, 0, -90, 0, "Light all day"},
      // At a pole the sun's own altitude decides: -0.76 is above -50'.
      {0.5, -0.76, 0, 90, 0, "Light all day"},
      {0.5, -0.9, 0, 90, 0, "Dark all day"},
      {0.5, 0.76, 0, -90, 0, "Light all day"},
      {0.5, 0.9, 0, -90, 0, "Dark all day"},
      {0.5, -23, 0, -80, 0, "Light all day"},
      {0.5, 23, 0, -80, 0, "Dark all day"},
      // A sunset at 23:59:42 rounds to 24:00 and reads 00:00.
      {0.747476851851852, 0, 0, 0, 0, "Sun rise/set=11:53/00:00"},
  };
  // An absurd home longitude (a place file's 1e300) still gives a time.
  EXPECT_EQ(SunriseSunsetText(0.5, 0, 0, 0, 1e300).size(), 24u);
  EXPECT_EQ(SunriseSunsetText(0.5, 0, 0, 0, -1e300).size(), 24u);
  EXPECT_EQ(SunriseSunsetText(0.5, 0, 0, 0, INFINITY).size(), 24u);
  for (const Case& c : cases)
    EXPECT_EQ(SunriseSunsetText(c.dayFraction, c.sunLat, c.sunLon, c.homeLatDeg * d2r, c.homeLonDeg * d2r), c.text)
        << c.homeLatDeg << " " << c.sunLat;

  // Away from the default angle the side of the equator says nothing: with
  // SUNANGLE-18 a sun at -4.97 never goes below -18 degrees at 85 N, nor one
  // at -10 at the pole; with a sun angle of +10 a sun at +4 never reaches it.
  sunState.sunAngleSin = std::sin(-18 * d2r);
  EXPECT_EQ(SunriseSunsetText(0.5, -4.97, 0, 85 * d2r, 0), "Light all day");
  EXPECT_EQ(SunriseSunsetText(0.5, -10, 0, 90 * d2r, 0), "Light all day");
  EXPECT_EQ(SunriseSunsetText(0.5, -20, 0, 90 * d2r, 0), "Dark all day");
  sunState.sunAngleSin = std::sin(10 * d2r);
  EXPECT_EQ(SunriseSunsetText(0.5, 4, 0, 85 * d2r, 0), "Dark all day");
  EXPECT_EQ(SunriseSunsetText(0.5, 4, 0, 90 * d2r, 0), "Dark all day");
}

}  // namespace
