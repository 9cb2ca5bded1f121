// Angles and fixed-point trigonometry: the tables, table functions and angle helpers.
#include "time/trig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The table functions read what BuildTrigTables fills, so it runs before each test. SinRow and
// AtanRow depend on it too and belong inside test bodies, not in static initialisers.
class Trig : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildTrigTables();
  }
};

// Row i of each table, read where the interpolation adds nothing.
int SinRow(int i) { return TableSin(static_cast<BinaryAngle>(i * 128)); }
// Row i stands for the ratio i/128, so row 128 is a ratio of 1, which is 45 degrees or 8192.
int AtanRow(int i) { return TableArcTan(i, 128); }

TEST_F(Trig, TableRows) {
  const int16_t sinStart[] = {0, 201, 402, 603, 804};
  const int16_t atanStart[] = {0, 81, 163, 244, 326};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(SinRow(i), sinStart[i]) << i;
    EXPECT_EQ(AtanRow(i), atanStart[i]) << i;
  }
  EXPECT_EQ(SinRow(64), 11585);
  EXPECT_EQ(SinRow(127), 16383);
  EXPECT_EQ(SinRow(128), 16384);
  EXPECT_EQ(AtanRow(64), 4836);
  EXPECT_EQ(AtanRow(127), 8151);
  EXPECT_EQ(AtanRow(128), 8192);
  // The last step of each row interpolates with the row's difference.
  for (int i = 0; i < 128; i++) {
    // A sine row spans 128 angle units, so its last unit adds 127/128 of the step; the arctangent
    // case lies 255/256 of the way. Adding 128 before dividing by 256 rounds to nearest: for row
    // 0, (2 * 201 * 127 + 128) / 256 = 199.
    const int sinStep = SinRow(i + 1) - SinRow(i), atanStep = AtanRow(i + 1) - AtanRow(i);
    EXPECT_GE(sinStep, 1);
    EXPECT_LE(sinStep, 201);
    EXPECT_GE(atanStep, 41);
    EXPECT_LE(atanStep, 82);
    EXPECT_EQ(TableSin(static_cast<BinaryAngle>(i * 128 + 127)), SinRow(i) + (2 * sinStep * 127 + 128) / 256) << i;
    EXPECT_EQ(TableArcTan(i * 256 + 255, 32768), AtanRow(i) + (atanStep * 255 + 128) / 256) << i;
  }
}

TEST_F(Trig, TableSin) {
  struct Case { BinaryAngle a; int16_t sine; } cases[] = {
      {0, 0}, {8192, 11585}, {16384, 16384}, {16383, 16384}, {10000, 13409}, {1, 2}, {-8192, -11585},
  };
  for (const Case& c : cases) EXPECT_EQ(TableSin(c.a), c.sine) << c.a;
  // Within a table step of the true sine over the whole quarter turn.
  for (int a = -16384; a <= 16384; a += 7)
    EXPECT_NEAR(TableSin(static_cast<BinaryAngle>(a)), 16384 * std::sin(a * M_PI / 32768), 1.5) << a;
}

// The sine mirrors about 90 degrees: 24576 reads as 32768 - 24576 = 8192, and 32767 as 1.
TEST_F(Trig, TableSinBeyondAQuarterTurnFollowsTheSine) {
  EXPECT_EQ(TableSin(24576), 11585);   // 135 degrees
  EXPECT_EQ(TableSin(-24576), -11585);
  EXPECT_EQ(TableSin(-32768), 0);      // 180 degrees
  EXPECT_EQ(TableSin(32767), TableSin(1));
}

TEST_F(Trig, TableArcTan) {
  // Only the ratio counts, not the quadrant: -5/-5 gives the same 45 degrees as 1/1. A zero q
  // gives a quarter turn with the sign of p, and the extreme 32-bit values must not overflow on
  // the way.
  struct Case { int32_t p, q; BinaryAngle angle; } cases[] = {
      {1, 1, 8192}, {1, 2, 4836}, {2, 1, 11548}, {3, 4, 6712}, {1, 0, 16384}, {-1, 1, -8192},
      {-5, -5, 8192}, {0, 1, 0}, {100000, 1, 16384}, {-1, 0, -16384},
      {2147483647, 2147483647, 8192}, {-2147483647 - 1, 1, -16384},
  };
  for (const Case& c : cases) EXPECT_EQ(TableArcTan(c.p, c.q), c.angle) << c.p << "," << c.q;
}

TEST_F(Trig, IntSqrt) {
  // The result is not a plain floor: 3 gives 2 and 24 gives 4, yet 15 gives 3. Zero and negative
  // input give 0.
  struct Case { int32_t n; int root; } cases[] = {
      {1, 1}, {100, 10}, {1000000, 1000}, {536870911, 23170}, {0, 0}, {-5, 0},
      {3, 2}, {8, 3}, {15, 3}, {24, 4},  // n + 1 a square: the twentieth step decides
  };
  for (const Case& c : cases) EXPECT_EQ(IntSqrt(c.n), c.root) << c.n;
  for (int32_t r = 1; r < 23170; r += 37) EXPECT_EQ(IntSqrt(r * r), r) << r;
}

TEST_F(Trig, ArcTan2Positive) {
  EXPECT_EQ(ArcTan2Positive(0, 1), 0.0);
  EXPECT_EQ(ArcTan2Positive(0, -1), M_PI);
  EXPECT_EQ(ArcTan2Positive(-1, 0), 4.71238898038469);
  // Unlike std::atan2, which returns 0 here, the origin gives a quarter turn.
  EXPECT_EQ(ArcTan2Positive(0, 0), 1.5707963267948966);
  EXPECT_EQ(ArcTan2Positive(1, 0), 1.5707963267948966);
  EXPECT_DOUBLE_EQ(ArcTan2Positive(1, 1), M_PI / 4);
  EXPECT_DOUBLE_EQ(ArcTan2Positive(1, -1), 3 * M_PI / 4);
  EXPECT_DOUBLE_EQ(ArcTan2Positive(-1, -1), 5 * M_PI / 4);
  EXPECT_DOUBLE_EQ(ArcTan2Positive(-1, 1), 7 * M_PI / 4);
}

TEST_F(Trig, Wraps) {
  // Both ends are kept, so 540 stops at 180 and -540 at -180.
  struct Case { double in, out; } halfTurn[] = {
      {190, -170}, {-180, -180}, {180, 180}, {540, 180}, {-190, 170}, {-540, -180}, {0, 0},
  };
  for (const Case& c : halfTurn) {
    double a = c.in;
    WrapToHalfTurn(a);
    EXPECT_EQ(a, c.out) << c.in;
  }
  // A window narrower than 360 degrees can leave the result outside: 10 is below 100, gains one
  // turn and stays at 370, past 200.
  struct WindowCase { double in, low, high, out; } window[] = {
      {190, -180, 180, -170},
      {-190, 0, 360, 170},
      {10, 100, 200, 370},  // narrow window: the second loop overshoots east of it
      {-170, 160, 240, 190},
  };
  for (const WindowCase& c : window) {
    double lon = c.in;
    WrapToMapWindow(lon, c.low, c.high);
    EXPECT_EQ(lon, c.out) << c.in;
  }
}

TEST_F(Trig, WrapsOfAbsurdAnglesEnd) {
  // A longitude of 1e300 from a data file must not keep the wraps turning.
  double a = 1e300;
  // Doubles near 1e300 lie so far apart that subtracting 360 changes nothing, so repeated
  // subtraction alone would never finish.
  WrapToHalfTurn(a);
  EXPECT_GE(a, -180);
  EXPECT_LE(a, 180);
  double lon = -1e300;
  WrapToMapWindow(lon, -180, 180);
  EXPECT_GE(lon, -180);
  EXPECT_LE(lon, 180);
  lon = 1e7 + 30;  // 27777 turns and 310 degrees, taken exactly
  WrapToMapWindow(lon, -180, 180);
  EXPECT_EQ(lon, -50);
  lon = INFINITY;
  WrapToMapWindow(lon, -180, 180);
  // Infinity comes back unchanged, so a result within the window holds for finite input only.
  EXPECT_EQ(lon, INFINITY);
  EXPECT_EQ(FormatDegMinSec(NAN, "EW"), "   0 00 00E");
}

TEST_F(Trig, FormatDegMinSec) {
  // Seconds are cut, not rounded: 0.8977 degrees is 53 minutes 51.72 seconds and prints 51.
  EXPECT_EQ(FormatDegMinSec(38.8977, "NS"), "  38 53 51N");
  EXPECT_EQ(FormatDegMinSec(-0.5, "NS"), "   0 30 00S");
  EXPECT_EQ(FormatDegMinSec(-77.0365, "EW"), "  77 02 11W");
  // The angle is wrapped before its letter is chosen, so 190 becomes -170 and reads W, while 180
  // stays E.
  EXPECT_EQ(FormatDegMinSec(190, "EW"), " 170 00 00W");
  EXPECT_EQ(FormatDegMinSec(180, "EW"), " 180 00 00E");
}

}  // namespace
