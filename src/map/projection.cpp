// Map projections: rectangular and polar conversions and the map's scales.
#include "map/projection.h"

#include <algorithm>
#include <cmath>

#include "graphics/graphics.h"
#include "time/trig.h"

// Converts between degrees and screen pixels through one shared set of parameters, proj.
// ComputeMapScales derives the scales and, for a polar map, the centre and trace angles from
// bounds already in proj, so it must run after they change and before a conversion. MapToScreen
// and ScreenToMap then pick the rectangular or polar pair by isPolar.
MapProjection proj;

namespace {

// Compares in 32 bits before narrowing, so 70000 becomes high instead of wrapping.
int16_t Clamp(int32_t v, int16_t high) {
  if (v < 0) return 0;
  if (v > high) return high;
  return static_cast<int16_t>(v);
}

}  // namespace

int32_t Nearest(double v) { return static_cast<int32_t>(std::llrint(v)); }

int16_t LonToX(double lon) { return Clamp(Nearest((lon - proj.westLon) * proj.xScale), gd.maxX); }

int16_t LatToY(double lat) { return Clamp(Nearest((proj.topLat - lat) * proj.yScale), gd.maxY); }

double XToLon(int16_t x) { return proj.westLon + x / proj.xScale; }

double YToLat(int16_t y) { return proj.topLat - y / proj.yScale; }

void PolarToScreen(double lat, double lon, int16_t& x, int16_t& y) {
  double a = lon * kDegToRad;
  bool north = proj.topLat > kNorthPolarLimit;
  double d = north ? proj.topLat - lat : lat - proj.bottomLat;
  int32_t dx = Nearest(std::sin(a) * (d * proj.polarXScale));
  int32_t dy = Nearest(std::cos(a) * (d * proj.polarYScale));
  // Only the low 16 bits survive: points far off the screen wrap.
  x = static_cast<int16_t>(static_cast<uint16_t>(proj.polarCentreX + dx));
  // Rows grow downwards, so longitude 0 points down from the north pole and up from the south
  // pole.
  y = static_cast<int16_t>(static_cast<uint16_t>(north ? proj.polarCentreY + dy
                                                       : proj.polarCentreY - dy));
}

void ScreenToPolar(int16_t x, int16_t y, double& lat, double& lon) {
  int16_t dx = static_cast<int16_t>(x - proj.polarCentreX);
  int16_t dy = static_cast<int16_t>(y - proj.polarCentreY);
  double u = dx / proj.polarXScale;
  double v = dy / proj.polarYScale;
  double a = ArcTan2Positive(u, v);
  double r = std::sqrt(v * v + u * u);
  if (proj.topLat > kNorthPolarLimit) {
    lat = proj.topLat - r;
    lon = a * kRadToDeg;
  } else {
    lat = proj.bottomLat + r;
    lon = 180 + a * kRadToDeg;
    // South of the equator's side the angle runs against longitude: 90 degrees gives 270, then 90;
    // 270 gives 450, then -90.
    if (a > 0) lon = 360 - lon;
  }
}

void ComputeMapScales() {
  proj.xScale = (gd.maxX + 1) / (proj.eastLon - proj.westLon);
  proj.yScale = (gd.maxY + 1) / (proj.topLat - proj.bottomLat);
  // On a rectangular map the polar fields keep their old values.
  if (!proj.isPolar) return;
  proj.polarCentreX = static_cast<uint16_t>(static_cast<uint16_t>(gd.maxX + 1) / 2);
  proj.polarCentreY = static_cast<uint16_t>(static_cast<uint16_t>(gd.maxY + 1) / 2);
  double e = proj.topLat - proj.bottomLat;
  proj.polarXScale = proj.polarCentreX / e;
  // For 640x350 and a 90 degree range this gives 2.59 pixels per degree against 3.56 across, so
  // the outer circle runs past the top and bottom.
  proj.polarYScale = (proj.polarCentreY / e) / 0.75;
  proj.traceStartAngle = -1.3 * std::fabs(e) * kDegToRad;
  proj.traceAngleStep = (-2 * proj.traceStartAngle) / 100;
  // Shifted only after the step is derived from the symmetric sweep (-117 to 117 degrees for a 90
  // degree range), which keeps its length.
  if (!(proj.topLat > kNorthPolarLimit)) proj.traceStartAngle += M_PI;
}

void MapToScreen(double lat, double lon, int16_t& x, int16_t& y) {
  if (proj.isPolar) {
    PolarToScreen(lat, lon, x, y);
  } else {
    x = LonToX(lon);
    y = LatToY(lat);
  }
}

void MarkerScreenPoint(double lat, double lon, int16_t& x, int16_t& y) {
  if (proj.isPolar) {
    PolarToScreen(lat, lon, x, y);
    x = std::clamp(x, int16_t{0}, gd.maxX);
    y = std::clamp(y, int16_t{0}, gd.maxY);
  } else {
    // Unwrapped, 190 would be clamped to the right edge of a -180..180 map instead of landing at
    // -170.
    WrapToMapWindow(lon);
    MapToScreen(lat, lon, x, y);
  }
}

void ScreenToMap(int16_t x, int16_t y, double& lat, double& lon) {
  if (proj.isPolar) {
    ScreenToPolar(x, y, lat, lon);
  } else {
    lat = YToLat(y);
    lon = XToLon(x);
  }
}

void WrapToMapWindow(double& lon) { WrapToMapWindow(lon, proj.wrapLow, proj.wrapHigh); }
