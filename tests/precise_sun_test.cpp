// The accurate sun: the sub-solar point against the chain evaluated in full, sunrise and sunset
// against an independent ephemeris, the rise/set text and its cache.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "time/calendar.h"
#include "time/precise_sun.h"
#include "time/sun.h"
#include "time/trig.h"

namespace {


class PreciseSun : public ::testing::Test {
 protected:
  void SetUp() override {
    sunState.sunAngleSin = kSunAngleSinDefault;
    BuildTrigTables();
    ResetPreciseSun();
  }
};

std::vector<std::vector<std::string>> ReadFixture(const char* name) {
  std::ifstream in(std::string(DG_TEST_FIXTURES) + "/" + name);
  EXPECT_TRUE(in) << name;
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<std::string> row;
    for (std::string f; fields >> f;) row.push_back(f);
    rows.push_back(row);
  }
  return rows;
}

// "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS" as a DayNumber.
DayNumber Instant(const std::string& text) {
  int y, mo, d, h = 0, mi = 0, s = 0;
  std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  return DateToDayNumber(DateTime{uint16_t(s), uint16_t(mi), uint16_t(h), uint16_t(d),
                                  uint16_t(mo), uint16_t(y)});
}

double LongitudeGap(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

// Minutes of the "hh:mm" at text[at], NaN for "--:--".
double TextMinutes(const std::string& text, size_t at) {
  if (text[at] == '-') return NAN;
  return std::stoi(text.substr(at, 2)) * 60.0 + std::stoi(text.substr(at + 3, 2));
}

double FixtureMinutes(const std::string& field) { return field == "-" ? NAN : std::stod(field); }

// Solstices, equinoxes and the calendar's ends over 1945-2099, from
// tools/sun/make_fixtures.py; the interpolated pass value stays within
// 0.001 degree of the full chain, and the full chain reproduces the fixture.
TEST_F(PreciseSun, SubSolarPointMatchesTheFullChain) {
  const auto rows = ReadFixture("precise_sun.txt");
  ASSERT_GE(rows.size(), 30u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    const DayNumber t = Instant(row[0]);
    const double lat = std::stod(row[1]), lon = std::stod(row[2]);
    double pLat, pLon;
    PreciseSunPosition(t, pLat, pLon);
    EXPECT_NEAR(pLat, lat, 0.001);
    EXPECT_LT(LongitudeGap(pLon, lon), 0.001);
    EXPECT_GE(pLon, -180.0);
    EXPECT_LE(pLon, 180.0);
    double ra, dec, gst;
    ApparentSunFull(t, ra, dec, gst);
    EXPECT_NEAR(dec / kDegToRad, lat, 1e-7);
    EXPECT_LT(LongitudeGap((ra - gst) / kDegToRad, lon), 1e-7);
  }
}

// EQUI sharpens the polynomials only.
TEST_F(PreciseSun, EquinoxCorrectionsDoNotApply) {
  const DayNumber t = Instant("1989-03-20T15:28:00");
  double lat, lon, lat2, lon2;
  PreciseSunPosition(t, lat, lon);
  sunState.equinoxCount = 0;
  AddEquinoxCorrection(t);
  PreciseSunPosition(t, lat2, lon2);
  sunState.equinoxCount = 0;
  EXPECT_EQ(lat2, lat);
  EXPECT_EQ(lon2, lon);
}

TEST_F(PreciseSun, DeltaTFollowsTheTableAndHoldsItsEnds) {
  EXPECT_DOUBLE_EQ(DeltaTSeconds(Instant("1945-01-01")), 26.77);
  EXPECT_NEAR(DeltaTSeconds(Instant("2026-01-01")), 69.2, 0.01);
  EXPECT_NEAR(DeltaTSeconds(Instant("1990-07-02")), (56.86 + 57.57) / 2, 0.01);
  EXPECT_DOUBLE_EQ(DeltaTSeconds(Instant("1900-01-01")), 26.77);
  EXPECT_DOUBLE_EQ(DeltaTSeconds(Instant("2099-12-31")), DeltaTSeconds(Instant("2027-06-01")));
}

// Equator, both mid-latitudes, 64 N near the summer solstice (a setting just
// after midnight before the rising), polar day and night, and days with a
// lone rising or setting, against python3-ephem (tests/fixtures/sunrise_ephem.txt).
TEST_F(PreciseSun, RiseAndSetAgreeWithAnIndependentEphemeris) {
  const auto rows = ReadFixture("sunrise_ephem.txt");
  ASSERT_GE(rows.size(), 10u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0] + " " + row[4]);
    const double lat = std::stod(row[1]) * kDegToRad, lon = std::stod(row[2]) * kDegToRad;
    const double offset = std::stod(row[3]) / 24;
    const double rise = FixtureMinutes(row[5]), set = FixtureMinutes(row[6]);
    const DayNumber localDay = Instant(row[4]);

    double r, s;
    bool above;
    PreciseRiseSetEvents(localDay - offset, lat, lon, r, s, above);
    EXPECT_EQ(std::isnan(r), std::isnan(rise));
    EXPECT_EQ(std::isnan(s), std::isnan(set));
    if (!std::isnan(rise)) {
      EXPECT_NEAR((r - (localDay - offset)) * 1440, rise, 0.5);
    }
    if (!std::isnan(set)) {
      EXPECT_NEAR((s - (localDay - offset)) * 1440, set, 0.5);
    }

    // The legend at 13:20 local time of that day.
    const DayNumber legendTime = localDay + 0.5555;
    std::string text;
    PreciseSunriseSunsetText(legendTime, legendTime - offset, lat, lon, text);
    if (std::isnan(rise) && std::isnan(set)) {
      EXPECT_EQ(text, std::stod(row[1]) > 0 && row[4].substr(5, 2) == "06" ? "Light all day"
                                                                          : "Dark all day");
      continue;
    }
    ASSERT_EQ(text.size(), 24u) << text;
    EXPECT_EQ(text.substr(0, 13), "Sun rise/set=");
    const double textRise = TextMinutes(text, 13), textSet = TextMinutes(text, 19);
    EXPECT_EQ(std::isnan(textRise), std::isnan(rise)) << text;
    EXPECT_EQ(std::isnan(textSet), std::isnan(set)) << text;
    if (!std::isnan(rise)) {
      EXPECT_LE(std::fabs(textRise - rise), 1.0) << text;
    }
    if (!std::isnan(set)) {
      EXPECT_LE(std::fabs(textSet - set), 1.0) << text;
    }
  }
}

// The text is kept per day, place and angle: a change of any of them is seen.
TEST_F(PreciseSun, RiseSetTextFollowsDayPlaceAndAngle) {
  const double lat = 38.8977 * kDegToRad, lon = -77.0365 * kDegToRad;
  const DayNumber noon = Instant("2026-01-15T17:00:00");  // 12:00 EST
  std::string text;
  text.reserve(24);
  PreciseSunriseSunsetText(noon - 5.0 / 24, noon, lat, lon, text);
  EXPECT_EQ(text, "Sun rise/set=07:25/17:10");
  const char* data = text.data();
  PreciseSunriseSunsetText(noon - 5.0 / 24 + 0.1, noon + 0.1, lat, lon, text);
  EXPECT_EQ(text, "Sun rise/set=07:25/17:10");  // same day
  EXPECT_EQ(text.data(), data);                 // the buffer is kept
  // python3-ephem: 07:24:47/17:11:26 the next day, 06:55:59/17:39:33 at -6 degrees.
  PreciseSunriseSunsetText(noon - 5.0 / 24 + 1, noon + 1, lat, lon, text);
  EXPECT_EQ(text, "Sun rise/set=07:25/17:11");
  sunState.sunAngleSin = std::sin(-6 * kDegToRad);
  PreciseSunriseSunsetText(noon - 5.0 / 24, noon, lat, lon, text);
  EXPECT_EQ(text, "Sun rise/set=06:56/17:40");
  sunState.sunAngleSin = kSunAngleSinDefault;
  PreciseSunriseSunsetText(noon - 5.0 / 24, noon, lat + 0.1, lon, text);
  EXPECT_NE(text, "Sun rise/set=07:25/17:10");
}

// Instants the series are not made for fall back to the polynomials.
TEST_F(PreciseSun, NonsenseInstantsFallBackToThePolynomials) {
  for (double t : {double(NAN), double(INFINITY), -1e9, 1e9}) {
    double lat, lon, plainLat, plainLon;
    PreciseSunPosition(t, lat, lon);
    SunPosition(t, plainLat, plainLon);
    EXPECT_EQ(std::isnan(lat), std::isnan(plainLat));
    if (!std::isnan(plainLat)) {
      EXPECT_EQ(lat, plainLat);
    }
  }
  std::string text;
  PreciseSunriseSunsetText(NAN, NAN, 0, 0, text);
  EXPECT_EQ(text, "Dark all day");
}

}  // namespace
