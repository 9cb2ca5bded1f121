// Twilight bands: the sun's altitude sorted into lit, civil, nautical and
// astronomical levels, written into the day/night plane as dithered rows.
#include "map/twilight.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/maskrow.h"
#include "map/projection.h"
#include "map/sizedmap.h"
#include "map/terminator.h"
#include "platform/platform.h"
#include "time/trig.h"

const TwilightBand kTwilightBandTable[kTwilightBands] = {
    {-18.0, {0x88, 0x00, 0x22, 0x00}},  // astronomical: 1/8
    {-12.0, {0x88, 0x11, 0x22, 0x44}},  // nautical: 1/4
    {-6.0, {0xAA, 0x55, 0xAA, 0x55}},   // civil: 1/2
};

namespace {

constexpr int kLevels = kTwilightBands + 1;  // the bands, then the lit side
constexpr uint8_t kLitPattern = 0xFF;
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 350;
constexpr double kVectorScale = 32767.0;  // unit vectors as 16-bit fixed point
// Multiplier that gathers the low bits of eight bytes (little-endian) into
// the top byte, the first byte's into bit 7.
constexpr uint64_t kGatherBits = 0x8040201008040201ull;
static_assert(std::endian::native == std::endian::little, "the bit gathering reads bytes little-endian");

// Sine of each level's lowest altitude, widest level first (the lit side
// last, at the SUNANGLE altitude).
struct LevelSines {
  double sine[kLevels];
};

LevelSines CurrentLevelSines(double sunAngleSin) {
  LevelSines l;
  for (int k = 0; k < kTwilightBands; ++k) l.sine[k] = std::sin(kTwilightBandTable[k].altitude * kDegToRad);
  l.sine[kTwilightBands] = sunAngleSin;
  return l;
}

// The dither byte of level k on row y.
uint8_t LevelPattern(int k, int y) {
  return k < kTwilightBands ? kTwilightBandTable[k].pattern[y % kTwilightPatternRows] : kLitPattern;
}

// A row being built: 64 pixels a word, the leftmost pixel in the top bit, so
// that a run of pixels is a run of bits.
constexpr int kRowWords = kScreenWidth / 64;
using RowBits = uint64_t[kRowWords];

// ORs pattern (a dither byte) into the pixels x1..x2 (either order, clamped).
void OrRowSpan(RowBits row, int x1, int x2, uint8_t pattern) {
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::clamp(x1, 0, kScreenWidth - 1);
  x2 = std::clamp(x2, 0, kScreenWidth - 1);
  const uint64_t bits = pattern * kEveryByte;
  const int w1 = x1 >> 6, w2 = x2 >> 6;
  const uint64_t first = ~0ull >> (x1 & 63);
  const uint64_t last = ~0ull << (63 - (x2 & 63));
  if (w1 == w2) {
    row[w1] |= bits & first & last;
    return;
  }
  row[w1] |= bits & first;
  for (int w = w1 + 1; w < w2; ++w) row[w] |= bits;
  row[w2] |= bits & last;
}

// The row as mask bytes, pixel 0 in bit 7 of byte 0; true when any is set.
bool RowMask(const RowBits row, uint8_t* mask) {
  uint64_t any = 0;
  for (int w = 0; w < kRowWords; ++w) {
    const uint64_t bytes = __builtin_bswap64(row[w]);  // the top byte first in memory
    std::memcpy(mask + 8 * w, &bytes, sizeof bytes);
    any |= row[w];
  }
  return any != 0;
}

// Each pixel's position on the globe as a unit vector (x towards 0 E on the
// equator, y towards 90 E, z north) in 16-bit fixed point, kept for the
// polar map it was built for. The four pixels dx, dy from the centre with
// either sign lie at the same distance r from it (and so at one latitude) in
// mirrored directions: only the quadrant of dx, dy >= 0 is kept, without the
// signs, which follow from the quadrant (QuadrantSigns).
constexpr int kQuadrantColumns = kScreenWidth / 2 + 1;  // dx = 0..320 (the centre is at 320, 175)
constexpr int kQuadrantRows = kScreenHeight / 2 + 1;    // dy = 0..175
struct PolarVectors {
  int16_t x[kQuadrantRows][kQuadrantColumns];  // the vectors' x, y, z without their signs
  int16_t y[kQuadrantRows][kQuadrantColumns];
  int16_t z[kQuadrantRows][kQuadrantColumns];
  bool built;                       // the vectors belong to builtFor
  MapProjection builtFor;           // the projection they were computed on
};
PolarVectors polarVectors;

// The signs of a pixel's x and y components: y's is dx's, x's dy's (the
// cosine of the longitude is v / r), turned on a south polar map, where
// longitude runs the other way round.
struct QuadrantSigns {
  int x, y;
};
QuadrantSigns SignsAt(int dx, int dy, bool north) {
  const int below = dy >= 0 ? 1 : -1;
  return {north ? below : -below, dx >= 0 ? 1 : -1};
}

bool SameProjection(const MapProjection& a, const MapProjection& b) {
  return a.topLat == b.topLat && a.bottomLat == b.bottomLat && a.polarCentreX == b.polarCentreX &&
         a.polarCentreY == b.polarCentreY && a.polarXScale == b.polarXScale &&
         a.polarYScale == b.polarYScale;
}

int16_t Fixed(double v) { return static_cast<int16_t>(std::lrint(v * kVectorScale)); }

// Sine and cosine of an angle near one of a table's, from the table's values
// and the short series of the small remainder: no call of the library's
// trigonometry per pixel, to within an ulp or two of it.
constexpr int kSteps = 128;                          // table angles a radian
constexpr int kTableHalf = 3 * kSteps + kSteps / 2;  // covers -3.5..3.5 radians
struct SineTable {
  double sine[2 * kTableHalf + 1], cosine[2 * kTableHalf + 1];
  bool built;  // the table is filled
};
SineTable sineTable;

void SineCosine(double a, double& sine, double& cosine) {
  if (!(std::fabs(a) < kTableHalf / double(kSteps))) {
    sine = std::sin(a);
    cosine = std::cos(a);
    return;
  }
  if (!sineTable.built) {
    for (int k = -kTableHalf; k <= kTableHalf; ++k) {
      sineTable.sine[k + kTableHalf] = std::sin(k / double(kSteps));
      sineTable.cosine[k + kTableHalf] = std::cos(k / double(kSteps));
    }
    sineTable.built = true;
  }
  // The nearest table angle (its index found by truncating a positive value).
  const int k = static_cast<int>(a * kSteps + (kTableHalf + 0.5)) - kTableHalf;
  const double d = a - k / double(kSteps);  // at most 1/256 either way
  const double d2 = d * d;
  const double sinD = d - d * d2 * (1.0 / 6) * (1 - d2 * (1.0 / 20) * (1 - d2 * (1.0 / 42)));
  const double cosDLess1 = -d2 * 0.5 * (1 - d2 * (1.0 / 12) * (1 - d2 * (1.0 / 30)));  // cos d - 1
  const double s0 = sineTable.sine[k + kTableHalf], c0 = sineTable.cosine[k + kTableHalf];
  sine = s0 + (s0 * cosDLess1 + c0 * sinD);
  cosine = c0 + (c0 * cosDLess1 - s0 * sinD);
}

// The vector of the centre pixel, whose longitude is a convention, as
// ScreenToPolar gives it.
void CentreVector() {
  double lat, lon;
  ScreenToPolar(static_cast<int16_t>(proj.polarCentreX), static_cast<int16_t>(proj.polarCentreY), lat, lon);
  const double cosLat = std::cos(lat * kDegToRad);
  polarVectors.x[0][0] = Fixed(cosLat * std::cos(lon * kDegToRad));
  polarVectors.y[0][0] = Fixed(cosLat * std::sin(lon * kDegToRad));
  polarVectors.z[0][0] = Fixed(std::sin(lat * kDegToRad));
}

// The quadrant's vectors from ScreenToPolar's offsets u, v (in degrees) and
// distance r, without trigonometry per pixel: the direction's cosine and sine
// are v / r and u / r, the latitude's sine and cosine come from SineCosine.
void BuildPolarVectors() {
  if (polarVectors.built && SameProjection(polarVectors.builtFor, proj)) return;
  assert(proj.polarCentreX == kScreenWidth / 2 && proj.polarCentreY == kScreenHeight / 2 &&
         "the polar centre is the screen's");
  const bool north = proj.topLat > kNorthPolarLimit;
  double u[kQuadrantColumns];
  for (int dx = 0; dx < kQuadrantColumns; ++dx) u[dx] = dx / proj.polarXScale;
  for (int dy = 0; dy < kQuadrantRows; ++dy) {
    const double v = dy / proj.polarYScale;
    for (int dx = 0; dx < kQuadrantColumns; ++dx) {
      const double r = std::sqrt(v * v + u[dx] * u[dx]);
      const double lat = north ? proj.topLat - r : proj.bottomLat + r;
      double sinLat, cosLat;
      SineCosine(lat * kDegToRad, sinLat, cosLat);
      polarVectors.x[dy][dx] = Fixed(cosLat * (v / r));
      polarVectors.y[dy][dx] = Fixed(cosLat * (u[dx] / r));
      polarVectors.z[dy][dx] = Fixed(sinLat);
    }
  }
  CentreVector();
  polarVectors.builtFor = proj;
  polarVectors.built = true;
}

}  // namespace

void PolarPixelVector(int x, int y, int16_t vector[3]) {
  BuildPolarVectors();
  const int dx = x - kScreenWidth / 2, dy = y - kScreenHeight / 2;
  const QuadrantSigns signs = SignsAt(dx, dy, proj.topLat > kNorthPolarLimit);
  const int qx = std::abs(dx), qy = std::abs(dy);
  vector[0] = static_cast<int16_t>(signs.x * polarVectors.x[qy][qx]);
  vector[1] = static_cast<int16_t>(signs.y * polarVectors.y[qy][qx]);
  vector[2] = polarVectors.z[qy][qx];
}

void ResetTwilight() { polarVectors.built = false; }

void DrawTwilightRectangular(double sunLat, double sunLon, bool reversed, double sunAngleSin) {
  gd.drawColour = 15;
  if (reversed) ReverseSun(sunLat, sunLon);
  WrapToMapWindow(sunLon);
  SetCombineMode(kChooseReplace);
  const double sinD = std::sin(sunLat * kDegToRad);
  const double cosD = std::cos(sunLat * kDegToRad);
  const double latStep = -1 / proj.yScale;
  const LevelSines levels = CurrentLevelSines(sunAngleSin);
  uint8_t mask[kMaskRowBytes];
  // The row latitude's sine and cosine, turned by one row's step at a time.
  const double stepSin = std::sin(latStep * kDegToRad), stepCos = std::cos(latStep * kDegToRad);
  double sinPhi = std::sin(proj.topLat * kDegToRad), cosPhi = std::cos(proj.topLat * kDegToRad);
  for (int row = 0; row <= gd.maxY; ++row) {
    if (KeyArrived()) return;
    const double sinPart = sinPhi * sinD;
    const double cosPart = cosPhi * cosD;
    const double nextSin = sinPhi * stepCos + cosPhi * stepSin;
    cosPhi = cosPhi * stepCos - sinPhi * stepSin;
    sinPhi = nextSin;
    RowBits bits = {};
    for (int k = 0; k < kLevels; ++k) {
      // The hour angle h at which the sun stands at the level's altitude:
      // cos h = (sin a - sin phi sin d) / (cos phi cos d).
      const double n = levels.sine[k] - sinPart;
      if (n >= cosPart) continue;  // the level does not reach this row
      const double h = n <= -cosPart ? 180 : std::acos(n / cosPart) * kRadToDeg;
      int16_t spans[2][2];
      const int count = DaylightRowSpans(sunLon - h, sunLon + h, spans);
      for (int i = 0; i < count; ++i) OrRowSpan(bits, spans[i][0], spans[i][1], LevelPattern(k, row));
    }
    if (RowMask(bits, mask)) DrawMaskRow(static_cast<int16_t>(row), mask);
  }
  SetCombineMode(kChooseReplace);
}

void DrawTwilightPolar(double sunLat, double sunLon, bool reversed, double sunAngleSin) {
  gd.drawColour = 15;
  if (reversed) ReverseSun(sunLat, sunLon);
  SetCombineMode(kChooseReplace);
  BuildPolarVectors();
  const bool north = proj.topLat > kNorthPolarLimit;
  const double cosD = std::cos(sunLat * kDegToRad);
  const int16_t sx = Fixed(cosD * std::cos(sunLon * kDegToRad));
  const int16_t sy = Fixed(cosD * std::sin(sunLon * kDegToRad));
  const int16_t sz = Fixed(std::sin(sunLat * kDegToRad));

  // A pixel is lit when the sine of the sun's altitude there (the product of
  // its vector and the sun's, scaled by 32767 squared) reaches the lowest
  // level whose pattern holds the pixel's place in the dither cell.
  const LevelSines levels = CurrentLevelSines(sunAngleSin);
  int32_t levelThreshold[kLevels];
  for (int k = 0; k < kLevels; ++k)
    levelThreshold[k] = static_cast<int32_t>(std::lrint(levels.sine[k] * kVectorScale * kVectorScale));
  static int32_t threshold[kTwilightPatternRows][kScreenWidth];
  for (int r = 0; r < kTwilightPatternRows; ++r) {
    for (int x = 0; x < kScreenWidth; ++x) {
      int32_t t = INT32_MAX;
      for (int k = 0; k < kLevels; ++k)
        if (LevelPattern(k, r) & (0x80 >> (x & 7))) t = std::min(t, levelThreshold[k]);
      threshold[r][x] = t;
    }
  }

  uint8_t lit[kScreenWidth];
  uint8_t mask[kMaskRowBytes];
  for (int row = 0; row <= gd.maxY && row < kScreenHeight; ++row) {
    if (KeyArrived()) return;
    // The quadrant row: right of the centre read forwards, left of it
    // backwards with y's sign turned.
    const int dy = row - kScreenHeight / 2;
    const int16_t* vx = polarVectors.x[std::abs(dy)];
    const int16_t* vy = polarVectors.y[std::abs(dy)];
    const int16_t* vz = polarVectors.z[std::abs(dy)];
    const int32_t* t = threshold[row % kTwilightPatternRows];
    const int32_t a = SignsAt(0, dy, north).x * int32_t{sx}, b = sy, c = sz;
    constexpr int cx = kScreenWidth / 2;
    for (int x = cx; x < kScreenWidth; ++x)
      lit[x] = a * vx[x - cx] + b * vy[x - cx] + c * vz[x - cx] >= t[x];
    for (int x = 0; x < cx; ++x)
      lit[x] = a * vx[cx - x] - b * vy[cx - x] + c * vz[cx - x] >= t[x];
    uint8_t any = 0;
    for (int b = 0; b < kMaskRowBytes; ++b) {
      // Eight 0/1 bytes gathered into one, the first into bit 7.
      uint64_t eight;
      std::memcpy(&eight, lit + 8 * b, sizeof eight);
      mask[b] = static_cast<uint8_t>((eight * kGatherBits) >> 56);
      any |= mask[b];
    }
    if (any) DrawMaskRow(static_cast<int16_t>(row), mask);
  }
  SetCombineMode(kChooseReplace);
}

double TwilightBandDensity(const TwilightBand& band) {
  int lit = 0;
  for (uint8_t row : band.pattern) lit += std::popcount(row);
  return lit / (8.0 * kTwilightPatternRows);
}

namespace {

// The day weight as a function of the sine of the sun's altitude, tabulated.
constexpr int kWeightSteps = 1 << 16;
struct WeightTable {
  uint8_t weight[kWeightSteps];  // entry i: sine -1 + 2 i / (kWeightSteps - 1)
};

// The levels (the lit side and, with twilight, the bands) as steps of the
// weight, each ramped over halfRamp of sine on either side of its altitude.
void BuildWeightTable(WeightTable& t, bool twilight, double pixelAngle, double sunAngleSin) {
  struct Step {
    double sine, weight;
  } steps[kLevels];
  int count = 0;
  const LevelSines levels = CurrentLevelSines(sunAngleSin);
  for (int k = twilight ? 0 : kTwilightBands; k < kLevels; ++k)
    steps[count++] = {levels.sine[k], k < kTwilightBands ? TwilightBandDensity(kTwilightBandTable[k]) : 1.0};
  std::stable_sort(steps, steps + count, [](const Step& a, const Step& b) { return a.sine < b.sine; });
  // A level above a heavier one adds nothing: the heavier one holds its pixels.
  double reached = 0, rise[kLevels];
  for (int k = 0; k < count; ++k) {
    rise[k] = std::max(0.0, steps[k].weight - reached);
    reached = std::max(reached, steps[k].weight);
  }
  RunRowBands(kWeightSteps, [&](int first, int end) {
    for (int i = first; i < end; ++i) {
      const double s = -1 + 2.0 * i / (kWeightSteps - 1);
      double w = 0;
      for (int k = 0; k < count; ++k) {
        const double ramp = pixelAngle * std::sqrt(std::max(1e-6, 1 - steps[k].sine * steps[k].sine));
        w += rise[k] * std::clamp((s - steps[k].sine) / ramp + 0.5, 0.0, 1.0);
      }
      t.weight[i] = static_cast<uint8_t>(std::lrint(std::min(w, 1.0) * kFullDayWeight));
    }
  });
}

uint8_t WeightOf(const WeightTable& t, double sine) {
  const double i = (std::clamp(sine, -1.0, 1.0) + 1) * ((kWeightSteps - 1) / 2.0);
  return t.weight[static_cast<int>(i + 0.5)];
}

}  // namespace

void SizedDayWeights(const SizedMap& m, double sunLat, double sunLon, bool reversed, double sunAngleSin,
                     bool twilight, uint8_t* weights) {
  if (reversed) ReverseSun(sunLat, sunLon);
  static WeightTable table;
  BuildWeightTable(table, twilight, kDegToRad / m.scale, sunAngleSin);
  const double sinD = std::sin(sunLat * kDegToRad), cosD = std::cos(sunLat * kDegToRad);
  if (!m.isPolar) {
    // sin(altitude) = sin(lat) sin(d) + cos(lat) cos(d) cos(lon - sun's lon):
    // a term by row and a factor by column.
    std::vector<float> hourCos(static_cast<size_t>(m.width));
    for (int x = 0; x < m.width; ++x) {
      const double lon = m.westLon + (x + 0.5) / m.scale;
      hourCos[static_cast<size_t>(x)] = static_cast<float>(std::cos((lon - sunLon) * kDegToRad));
    }
    constexpr float kHalfSteps = (kWeightSteps - 1) / 2.0f;
    RunRowBands(m.height, [&](int first, int end) {
      for (int y = first; y < end; ++y) {
        uint8_t* row = weights + static_cast<size_t>(y) * static_cast<size_t>(m.width);
        const double lat = m.topLat - (y + 0.5) / m.scale;
        if (lat > 90 || lat < -90) {
          std::memset(row, 0, static_cast<size_t>(m.width));
          continue;
        }
        const float a = static_cast<float>(std::sin(lat * kDegToRad) * sinD);
        const float b = static_cast<float>(std::cos(lat * kDegToRad) * cosD);
        for (int x = 0; x < m.width; ++x) {
          const float s = std::clamp(a + b * hourCos[static_cast<size_t>(x)], -1.0f, 1.0f);
          row[x] = table.weight[static_cast<int>((s + 1) * kHalfSteps + 0.5f)];
        }
      }
    });
    return;
  }
  // Polar: the latitude follows the distance r from the pole, tabulated in
  // steps of 1/kRadiusSteps pixel (sine and cosine, interpolated); the
  // longitude's cosine against the sun's comes from the pixel's direction.
  constexpr int kRadiusSteps = 8;
  const double reach = std::hypot(m.width, m.height) + 2;
  const int entries = static_cast<int>(reach * kRadiusSteps) + 2;
  std::vector<double> sinLat(static_cast<size_t>(entries)), cosLat(static_cast<size_t>(entries));
  for (int i = 0; i < entries; ++i) {
    const double rho = i / double(kRadiusSteps) / m.scale;
    const double lat = (m.north ? m.poleLat - rho : m.poleLat + rho) * kDegToRad;
    sinLat[static_cast<size_t>(i)] = std::sin(lat);
    cosLat[static_cast<size_t>(i)] = std::cos(lat);
  }
  const double cosSun = std::cos(sunLon * kDegToRad), sinSun = std::sin(sunLon * kDegToRad);
  RunRowBands(m.height, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      uint8_t* row = weights + static_cast<size_t>(y) * static_cast<size_t>(m.width);
      // Longitude 0 points down from the north pole, up from the south pole.
      const double dy = m.north ? y + 0.5 - m.centreY : m.centreY - (y + 0.5);
      for (int x = 0; x < m.width; ++x) {
        // Beyond the disc the globe goes on, so the disc's soft edge is shaded too.
        const double dx = x + 0.5 - m.centreX;
        const double r = std::sqrt(dx * dx + dy * dy);
        const double at = r * kRadiusSteps;
        const int i = static_cast<int>(at);
        const double f = at - i;
        const size_t k = static_cast<size_t>(i);
        const double sl = sinLat[k] + (sinLat[k + 1] - sinLat[k]) * f;
        const double cl = cosLat[k] + (cosLat[k + 1] - cosLat[k]) * f;
        const double hour = r > 0 ? (dy * cosSun + dx * sinSun) / r : 1;  // cos(lon - sun's lon)
        row[x] = WeightOf(table, sl * sinD + cl * cosD * hour);
      }
    }
  });
}
