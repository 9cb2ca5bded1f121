// Angles and fixed-point trigonometry: binary angles, sine/arctangent tables, angle helpers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "time/calendar.h"

// Pi and the degree/radian factors (each the nearest double).
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = 0.017453292519943295;  // pi / 180
constexpr double kRadToDeg = 57.29577951308232;     // 180 / pi

// The fixed-point units: a BinaryAngle counts kTurnUnits to the turn; a
// fixed-point sine counts kSineUnit to 1.0.
constexpr int32_t kTurnUnits = 65536;
constexpr int32_t kHalfTurnUnits = kTurnUnits / 2;
constexpr int32_t kQuarterTurnUnits = kTurnUnits / 4;
constexpr int32_t kSineUnit = 16384;

// Builds the sine and arctangent tables that TableSin and TableArcTan read
// (once, before either is used).
void BuildTrigTables();

// Sine of a (|a| <= 16384) in units of 1/16384, interpolated in the table.
int16_t TableSin(BinaryAngle a);

// BinaryAngle of arctan(p / q) in -16384..16384 (p and q not both zero).
BinaryAngle TableArcTan(int32_t p, int32_t q);

// Integer square root by twenty Newton steps from 8192 (0 for n <= 0).
// Exact below 2^29 as the table code needs it.
uint16_t IntSqrt(int32_t n);

// Angle of the point (x, y) in radians, in [0, 2 pi); (0, 0) gives pi / 2.
double ArcTan2Positive(double y, double x);

// Moves lon (degrees) by whole turns: while above high subtract 360, then
// while below low add 360 (the second loop does not look at high again).
void WrapToMapWindow(double& lon, double low, double high);

// Moves a (degrees) by whole turns into [-180, 180].
void WrapToHalfTurn(double& a);

// "ddd mm ssL": degrees right-aligned in 4, minutes and seconds two digits,
// then letters[0] for a positive angle or letters[1] for a negative one.
std::string FormatDegMinSec(double angle, std::string_view letters);
