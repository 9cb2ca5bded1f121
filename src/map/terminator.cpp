// Day/night terminator on rectangular maps (row spans) and polar maps
// (traced great circle and flood fill), drawn into the day/night plane.
#include "map/terminator.h"

#include <cmath>
#include <cstdint>

#include "driver/state.h"
#include "graphics/graphics.h"
#include "map/projection.h"
#include "time/trig.h"

namespace {

// Fills the day-lit stretch west..east of a row.
void FillDaylightRow(int16_t row, double west, double east) {
  int16_t spans[2][2];
  const int count = DaylightRowSpans(west, east, spans);
  for (int i = 0; i < count; ++i) DrawSpan(spans[i][0], row, spans[i][1]);
}

}  // namespace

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

void DrawDaylightRectangular(double sunLat, double sunLon) {
  gd.drawColour = 15;
  sunLon += g.styleReal;
  if (g.styleReal > 10) sunLat = -sunLat;
  WrapToMapWindow(sunLon);
  SetCombineMode(0);
  if (KeyArrived()) return;

  // North polar day: the rows above the band are wholly lit.
  if (sunLat > 0) {
    int16_t last = static_cast<int16_t>(LatToY(90 - sunLat) - 1);
    for (int row = LatToY(90); row <= last; ++row) DrawSpan(0, static_cast<int16_t>(row), gd.maxX);
  }

  int16_t rowA = LatToY(90 - std::fabs(sunLat));
  int16_t rowB = LatToY(std::fabs(sunLat) - 90);
  double sinD = std::sin(sunLat * g.degToRad);
  double cosD = std::cos(sunLat * g.degToRad);
  double cos2D = cosD * cosD;
  double latStep = -1 / proj.yScale;
  double phi = proj.topLat + rowA * latStep;

  // Fixed-point form: sines in units of 1/16384, latitudes as binary angles.
  int32_t k1 = 0, k2 = 0;
  BinaryAngle dB = 0, latB = 0, sunB = 0;
  if (g.fastMode) {
    k1 = Nearest(sinD * 16384);
    k2 = Nearest(16384.0 * 16384.0 * cos2D);
    dB = static_cast<BinaryAngle>(Nearest(latStep * 65536 / 360));
    latB = static_cast<BinaryAngle>(Nearest(phi * 65536 / 360));
    sunB = static_cast<BinaryAngle>(Nearest(sunLat * 65536 / 360));
  }

  for (int row = rowA; row <= rowB; ++row) {
    if (KeyArrived()) return;
    double h;
    if (g.fastMode) {
      int32_t s = TableSin(latB);
      int32_t t = k2 - s * s;
      if (t > 0) {
        int32_t u = s * k1;
        int32_t w = static_cast<int32_t>(IntSqrt(t)) * 16384;
        h = 90 + TableArcTan(u, w) * 360.0 / 65536;
      } else {
        h = static_cast<int16_t>(latB ^ sunB) >= 0 ? 180 : 0;
      }
      latB = static_cast<BinaryAngle>(latB + dB);
    } else {
      double sL = std::sin(phi * g.degToRad);
      double t = cos2D - sL * sL;
      if (t > 0) {
        h = 90 + std::atan((sL * sinD) / std::sqrt(t)) * g.radToDeg;
      } else {
        h = phi * sunLat > 0 ? 180 : 0;
      }
      phi += latStep;
    }
    FillDaylightRow(static_cast<int16_t>(row), sunLon - h, sunLon + h);
  }

  // South polar day: the rows below the band are wholly lit.
  if (sunLat < 0) {
    int16_t last = LatToY(-90);
    for (int row = LatToY(-90 - sunLat) + 1; row <= last; ++row)
      DrawSpan(0, static_cast<int16_t>(row), gd.maxX);
  }
  SetCombineMode(0);
}

void DrawDaylightPolar(double sunLat, double sunLon) {
  gd.drawColour = 15;
  sunLon += g.styleReal;
  if (g.styleReal > 10) sunLat = -sunLat;

  // The fill starts in the screen corner of the quarter that holds the
  // sub-solar point, one pixel inside the frame.
  int16_t sx, sy;
  PolarToScreen(sunLat, sunLon, sx, sy);
  sx = sx <= gd.maxX / 2 ? 1 : static_cast<int16_t>(gd.maxX - 1);
  sy = sy <= gd.maxY / 2 ? 1 : static_cast<int16_t>(gd.maxY - 1);

  double lambda = sunLon + 90;
  SetCombineMode(0);
  double sinD = std::sin(sunLat * g.degToRad);
  double cosD = std::cos(sunLat * g.degToRad);
  double cos2D = cosD * cosD;
  gd.planeMask = 8;
  SetDrawMode(255, 255);

  double t = proj.traceStartAngle;
  int16_t x = 0, y = 0;
  for (int i = 0; i <= 100; ++i) {
    double c = std::cos(t);
    double s = std::sin(t);
    double lat = ArcTan2Positive(c * cosD, std::sqrt(1 - c * c * cos2D)) * g.radToDeg;
    if (lat > 180) lat -= 360;
    double lon = ArcTan2Positive(c * sinD, s) * g.radToDeg + lambda;
    int16_t px = x, py = y;
    PolarToScreen(lat, lon, x, y);
    if (i > 0) DrawLine(x, y, px, py);
    t += proj.traceAngleStep;
    if (KeyArrived()) return;
  }

  gd.comparePlanes = 8;
  FloodFill(sx, sy);
  gd.comparePlanes = 15;
  SetCombineMode(0);
}
