// Angles and fixed-point trigonometry: binary angles, sine/arctangent tables, angle helpers.
#include "time/trig.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kUnitsPerRadian = 10430.378350470453;  // BinaryAngle units per radian (32768 / pi)

// The sine and arctangent tables, built once by BuildTrigTables.
constexpr int kTrigEntries = 129;  // rows 0..128
struct TrigTables {
  int16_t sinTable[kTrigEntries];   // sine of i/128 of a quarter turn, in 1/kSineUnit
  int16_t sinDelta[kTrigEntries];   // sinTable[i + 1] - sinTable[i] (0 at the end)
  int16_t atanTable[kTrigEntries];  // arctangent of i/128 as a BinaryAngle
  int16_t atanDelta[kTrigEntries];  // atanTable[i + 1] - atanTable[i] (0 at the end)
};
TrigTables trig;

// Two decimal digits of v (0..99) with a leading zero.
void PutTwoDigits(std::string& text, long v) {
  text += static_cast<char>('0' + v / 10 % 10);
  text += static_cast<char>('0' + v % 10);
}

// Beyond this many degrees a wrap by whole turns takes the remainder first,
// so that an absurd coordinate from a data file cannot keep the loops
// running for ages; inside it the turns are taken one at a time.
constexpr double kLongWrap = 1.0e6;

// False for an infinite or undefined angle, which no whole turn can move.
bool ReduceForWrap(double& a) {
  if (!std::isfinite(a)) return false;
  if (std::fabs(a) > kLongWrap) a = std::fmod(a, 360.0);
  return true;
}

}  // namespace

void BuildTrigTables() {
  for (int i = 0; i < kTrigEntries; i++) {
    trig.sinTable[i] = static_cast<int16_t>(std::nearbyint(std::sin(kPi * i / 256) * kSineUnit));
    trig.atanTable[i] = static_cast<int16_t>(std::nearbyint(std::atan(i / 128.0) * kUnitsPerRadian));
  }
  for (int i = 1; i < kTrigEntries; i++) {
    trig.sinDelta[i - 1] = static_cast<int16_t>(trig.sinTable[i] - trig.sinTable[i - 1]);
    trig.atanDelta[i - 1] = static_cast<int16_t>(trig.atanTable[i] - trig.atanTable[i - 1]);
  }
  trig.sinDelta[kTrigEntries - 1] = 0;
  trig.atanDelta[kTrigEntries - 1] = 0;
}

int16_t TableSin(BinaryAngle a) {
  int32_t m = std::abs(static_cast<int32_t>(a));
  if (m > kQuarterTurnUnits) m = kHalfTurnUnits - m;  // beyond a quarter turn: sin(180 - x) = sin x
  int32_t i = m / 128;
  int32_t f = m % 128;
  int32_t c = (2 * trig.sinDelta[i] * f + 128) / 256;
  int32_t r = trig.sinTable[i] + c;
  return static_cast<int16_t>(a >= 0 ? r : -r);
}

BinaryAngle TableArcTan(int32_t p, int32_t q) {
  // Magnitudes in 64 bits so that -2^31 has one as well.
  int s = 1;
  int64_t pp = p, qq = q;
  if (pp < 0) { pp = -pp; s = -s; }
  if (qq < 0) { qq = -qq; s = -s; }
  bool exchanged = false;
  if (pp > qq) {
    int64_t t = pp;
    pp = qq;
    qq = t;
    exchanged = true;
  }
  for (int k = 0; k < 15; k++) {
    if (pp < (int64_t{1} << 30)) pp *= 2;
    else qq /= 2;
  }
  if (qq == 0) return 0;  // p = q = 0 has no angle
  int64_t t = pp / qq;
  int64_t i = t / 256;
  int64_t f = t % 256;
  int64_t r = trig.atanTable[i] + (trig.atanDelta[i] * f + 128) / 256;
  if (exchanged) r = kQuarterTurnUnits - r;
  return static_cast<BinaryAngle>(s * r);
}

uint16_t IntSqrt(int32_t n) {
  if (n <= 0) return 0;
  uint32_t x = 8192;
  for (int k = 0; k < 20; k++) x = (x + static_cast<uint32_t>(n) / x) / 2;
  return static_cast<uint16_t>(x);
}

double ArcTan2Positive(double y, double x) {
  if (x == 0) return y < 0 ? 4.71238898038469 : 1.5707963267948966;
  double r = std::atan(std::fabs(y / x));
  if (x < 0) return y < 0 ? kPi + r : kPi - r;
  return y < 0 ? 2 * kPi - r : r;
}

void WrapToMapWindow(double& lon, double low, double high) {
  if (!ReduceForWrap(lon) || !std::isfinite(low) || !std::isfinite(high)) return;
  while (lon > high) lon -= 360;
  while (lon < low) lon += 360;
}

void WrapToHalfTurn(double& a) {
  if (!ReduceForWrap(a)) return;
  while (a > 180) a -= 360;
  while (a < -180) a += 360;
}

std::string FormatDegMinSec(double angle, std::string_view letters) {
  WrapToHalfTurn(angle);
  if (!std::isfinite(angle)) angle = 0;
  char letter = letters.size() > 0 ? letters[0] : ' ';
  if (angle < 0) {
    letter = letters.size() > 1 ? letters[1] : ' ';
    angle = std::fabs(angle);
  }
  long d = static_cast<long>(angle);
  char degrees[16];
  std::snprintf(degrees, sizeof degrees, "%4ld", d);
  double m = 60 * (angle - static_cast<double>(d));
  double s = 60 * (m - std::trunc(m));
  std::string text = degrees;
  text += ' ';
  PutTwoDigits(text, static_cast<long>(m));
  text += ' ';
  PutTwoDigits(text, static_cast<long>(s));
  text += letter;
  return text;
}
