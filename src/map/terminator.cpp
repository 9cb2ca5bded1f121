// Day/night terminator on rectangular maps (row spans) and polar maps
// (traced great circle and flood fill), drawn into the day/night plane.
#include "map/terminator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/graphics.h"
#include "map/projection.h"
#include "platform/platform.h"
#include "time/trig.h"

namespace {

// The sines of the row latitudes of the last floating-point rectangular
// terminator. The latitudes are summed row by row from the band's first
// row, so the same first latitude and step give the same sines: they change
// only when the band's first row moves (about daily) or the map changes.
constexpr int kMaxRows = 350;
struct RowSines {
  double firstLat;         // latitude of the band's first row
  double latStep;          // latitude from one row to the next
  int count;               // rows whose sine is held, from the first
  double sine[kMaxRows];   // sin(latitude) of each
};
RowSines rowSines = {0, 0, 0, {}};

// The spans of the day-lit stretch west..east of a row, added to spans at count.
void AddDaylightRow(int16_t row, double west, double east, Span* spans, int& count) {
  int16_t xs[2][2];
  const int n = DaylightRowSpans(west, east, xs);
  for (int i = 0; i < n; ++i) spans[count++] = {xs[i][0], row, xs[i][1]};
}

// Sine of the sun's altitude at (lat, lon), the sun over (asin sinD, sunLon).
double SunAltitudeSine(double lat, double lon, double sinD, double cosD, double sunLon) {
  const double phi = lat * kDegToRad;
  return std::sin(phi) * sinD + std::cos(phi) * cosD * std::cos((lon - sunLon) * kDegToRad);
}

// The polar fill's seed, a point the sun lights whatever the map's range:
// the sub-solar point when the map shows it (inside the outer circle and the
// frame), else the corner, one pixel inside the frame, where the sun stands
// highest. False when the sun lights none of the corners either.
bool PolarSeed(double sunLat, double sunLon, double sinD, double cosD, int16_t& sx, int16_t& sy) {
  const bool north = proj.topLat > kNorthPolarLimit;
  const double fromCentre = north ? proj.topLat - sunLat : sunLat - proj.bottomLat;
  PolarToScreen(sunLat, sunLon, sx, sy);
  if (fromCentre <= std::fabs(proj.topLat - proj.bottomLat) && sx > 0 && sx < gd.maxX && sy > 0 &&
      sy < gd.maxY)
    return true;
  const int16_t corners[4][2] = {{1, 1},
                                 {static_cast<int16_t>(gd.maxX - 1), 1},
                                 {1, static_cast<int16_t>(gd.maxY - 1)},
                                 {static_cast<int16_t>(gd.maxX - 1), static_cast<int16_t>(gd.maxY - 1)}};
  double highest = 0;
  bool found = false;
  for (const auto& corner : corners) {
    double lat, lon;
    ScreenToPolar(corner[0], corner[1], lat, lon);
    const double altitude = SunAltitudeSine(lat, lon, sinD, cosD, sunLon);
    if (altitude > highest) {
      highest = altitude;
      sx = corner[0];
      sy = corner[1];
      found = true;
    }
  }
  return found;
}

}  // namespace

void ResetTerminator() { rowSines = RowSines{0, 0, 0, {}}; }

int DaylightRowSpans(double west, double east, int16_t spans[2][2]) {
  if (west >= proj.wrapLow && east <= proj.wrapHigh) {
    spans[0][0] = LonToX(west);
    spans[0][1] = LonToX(east);
    return 1;
  }
  if (west >= proj.wrapLow) {
    spans[0][0] = LonToX(west);
    spans[0][1] = gd.maxX;
    spans[1][0] = 0;
    spans[1][1] = LonToX(east - 360);
  } else {
    spans[0][0] = 0;
    spans[0][1] = LonToX(east);
    spans[1][0] = LonToX(west + 360);
    spans[1][1] = gd.maxX;
  }
  return 2;
}

void DrawDaylightRectangular(double sunLat, double sunLon, bool reversed, bool fastMode) {
  gd.drawColour = 15;
  if (reversed) ReverseSun(sunLat, sunLon);
  WrapToMapWindow(sunLon);
  SetCombineMode(kChooseReplace);
  if (KeyArrived()) return;

  // North polar day: the rows above the band are wholly lit.
  if (sunLat > 0) {
    int16_t last = static_cast<int16_t>(LatToY(90 - sunLat) - 1);
    for (int row = LatToY(90); row <= last; ++row) DrawSpan(0, static_cast<int16_t>(row), gd.maxX);
  }

  int16_t rowA = LatToY(90 - std::fabs(sunLat));
  int16_t rowB = LatToY(std::fabs(sunLat) - 90);
  double sinD = std::sin(sunLat * kDegToRad);
  double cosD = std::cos(sunLat * kDegToRad);
  double cos2D = cosD * cosD;
  double latStep = -1 / proj.yScale;
  double phi = proj.topLat + rowA * latStep;

  // Fixed-point form: sines in units of 1/kSineUnit, latitudes as binary angles.
  int32_t k1 = 0, k2 = 0;
  BinaryAngle dB = 0, latB = 0, sunB = 0;
  if (fastMode) {
    k1 = Nearest(sinD * kSineUnit);
    k2 = Nearest(static_cast<double>(kSineUnit) * kSineUnit * cos2D);
    dB = static_cast<BinaryAngle>(Nearest(latStep * kTurnUnits / 360));
    latB = static_cast<BinaryAngle>(Nearest(phi * kTurnUnits / 360));
    sunB = static_cast<BinaryAngle>(Nearest(sunLat * kTurnUnits / 360));
  }

  if (rowSines.firstLat != phi || rowSines.latStep != latStep) {
    rowSines.firstLat = phi;
    rowSines.latStep = latStep;
    rowSines.count = 0;
  }
  // The half-widths of the band's rows first, apart from the drawing, so
  // that the rows' square roots and arctangents overlap.
  double halfWidth[kMaxRows];
  const int rows = std::clamp(rowB - rowA + 1, 0, kMaxRows);
  for (int k = 0; k < rows; ++k) {
    double h;
    if (fastMode) {
      int32_t s = TableSin(latB);
      int32_t t = k2 - s * s;
      if (t > 0) {
        int32_t u = s * k1;
        int32_t w = static_cast<int32_t>(IntSqrt(t)) * kSineUnit;
        h = 90 + TableArcTan(u, w) * 360.0 / kTurnUnits;
      } else {
        h = static_cast<int16_t>(latB ^ sunB) >= 0 ? 180 : 0;
      }
      latB = static_cast<BinaryAngle>(latB + dB);
    } else {
      double sL;
      if (k < rowSines.count) {
        sL = rowSines.sine[k];
      } else {
        sL = std::sin(phi * kDegToRad);
        if (k == rowSines.count) rowSines.sine[rowSines.count++] = sL;
      }
      double t = cos2D - sL * sL;
      if (t > 0) {
        h = 90 + std::atan((sL * sinD) / std::sqrt(t)) * kRadToDeg;
      } else {
        h = phi * sunLat > 0 ? 180 : 0;
      }
      phi += latStep;
    }
    halfWidth[k] = h;
  }
  // Then the rows' spans, drawn together (those before a key arrives).
  Span spans[2 * kMaxRows];
  int count = 0;
  for (int k = 0; k < rows; ++k) {
    if (KeyArrived()) {
      DrawSpans(spans, count);
      return;
    }
    AddDaylightRow(static_cast<int16_t>(rowA + k), sunLon - halfWidth[k], sunLon + halfWidth[k], spans, count);
  }
  DrawSpans(spans, count);

  // South polar day: the rows below the band are wholly lit.
  if (sunLat < 0) {
    int16_t last = LatToY(-90);
    for (int row = LatToY(-90 - sunLat) + 1; row <= last; ++row)
      DrawSpan(0, static_cast<int16_t>(row), gd.maxX);
  }
  SetCombineMode(kChooseReplace);
}

void DrawDaylightPolar(double sunLat, double sunLon, bool reversed) {
  gd.drawColour = 15;
  if (reversed) ReverseSun(sunLat, sunLon);

  double lambda = sunLon + 90;
  SetCombineMode(kChooseReplace);
  double sinD = std::sin(sunLat * kDegToRad);
  double cosD = std::cos(sunLat * kDegToRad);
  int16_t sx, sy;
  const bool lit = PolarSeed(sunLat, sunLon, sinD, cosD, sx, sy);
  double cos2D = cosD * cosD;
  gd.planeMask = kDayNightPlane;
  SetDrawMode(kKeepMode, kKeepColour);

  double t = proj.traceStartAngle;
  int16_t x = 0, y = 0;
  for (int i = 0; i <= 100; ++i) {
    double c = std::cos(t);
    double s = std::sin(t);
    double lat = ArcTan2Positive(c * cosD, std::sqrt(1 - c * c * cos2D)) * kRadToDeg;
    if (lat > 180) lat -= 360;
    double lon = ArcTan2Positive(c * sinD, s) * kRadToDeg + lambda;
    int16_t px = x, py = y;
    PolarToScreen(lat, lon, x, y);
    if (i > 0) DrawLine(x, y, px, py);
    t += proj.traceAngleStep;
    if (KeyArrived()) return;
  }

  gd.comparePlanes = kDayNightPlane;
  if (lit) FloodFill(sx, sy);
  gd.comparePlanes = kAllPlanes;
  SetCombineMode(kChooseReplace);
}
