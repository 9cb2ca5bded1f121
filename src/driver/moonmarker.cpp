// Moon marker: the moon's place and phase on the map, drawn pixel by pixel
// in XOR around the sub-lunar point.
#include "driver/moonmarker.h"

#include <algorithm>
#include <cmath>

#include "driver/state.h"
#include "graphics/graphics.h"
#include "map/projection.h"
#include "time/moon.h"
#include "time/trig.h"

namespace {

// Height of a pixel over its width on the 640x350 picture shown at 4:3.
constexpr double kPixelAspect = (3.0 / 350.0) / (4.0 / 640.0);
// The disc's radius in pixel widths: every pixel centre within it belongs.
constexpr double kMoonRadius = kMoonHalfWidth + 0.5;

// The pixels of the prepared marker and whether each was set before the
// sun marker was drawn.
struct MoonMarkerState {
  int count;                        // pixels in use
  int16_t x[kMoonBoxPixels];        // screen position of each pixel
  int16_t y[kMoonBoxPixels];
  bool wasSet[kMoonBoxPixels];      // its drawn bits were set when prepared
};
MoonMarkerState marker;

bool InDisc(int dx, int dy) {
  const double u = dx / kMoonRadius, v = dy * kPixelAspect / kMoonRadius;
  return u * u + v * v <= 1;
}

struct Vector3 {
  double x, y, z;
};

Vector3 UnitVector(double latDeg, double lonDeg) {
  const double lat = latDeg * kDegToRad, lon = lonDeg * kDegToRad;
  return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The screen direction (pixels, y down) in which the sun lies from the moon:
// the start of the great circle from moon to sun, through the map's
// projection at the moon.
void DirectionTowardsSun(const Vector3& moon, const Vector3& sun, double& ex, double& ey) {
  const double c = Dot(sun, moon);
  const Vector3 t = {sun.x - c * moon.x, sun.y - c * moon.y, sun.z - c * moon.z};
  const double lat = g.moonLat * kDegToRad, lon = g.moonLon * kDegToRad;
  const double east = -t.x * std::sin(lon) + t.y * std::cos(lon);
  const double north = -t.x * std::sin(lat) * std::cos(lon) - t.y * std::sin(lat) * std::sin(lon) +
                       t.z * std::cos(lat);
  const double eastDegreesOfLon = east / std::max(std::cos(lat), 1e-9);
  if (!proj.isPolar) {
    ex = eastDegreesOfLon * proj.xScale;
    ey = -north * proj.yScale;
    return;
  }
  // Polar: x = cx + sin(lon) d sx, y = cy +- cos(lon) d sy, d the degrees
  // from the centre; differentiated along north and east.
  const bool northMap = proj.topLat > kNorthPolarLimit;
  const double d = northMap ? proj.topLat - g.moonLat : g.moonLat - proj.bottomLat;
  const double dLat = northMap ? -1 : 1;  // change of d per degree north
  const double ySign = northMap ? 1 : -1;
  ex = proj.polarXScale * (north * dLat * std::sin(lon) + eastDegreesOfLon * d * kDegToRad * std::cos(lon));
  ey = ySign * proj.polarYScale *
       (north * dLat * std::cos(lon) - eastDegreesOfLon * d * kDegToRad * std::sin(lon));
}

void PlaceMarker() { MarkerScreenPoint(g.moonLat, g.moonLon, g.moonX, g.moonY); }

}  // namespace

int MoonShape(double elongation, double towardsX, double towardsY, int8_t* dx, int8_t* dy) {
  // Physical screen units, so that the lit part turns with the true angle.
  double ex = towardsX, ey = towardsY * kPixelAspect;
  const double length = std::hypot(ex, ey);
  if (length > 0) {
    ex /= length;
    ey /= length;
  } else {
    ex = 1;
    ey = 0;
  }
  const double sinE = std::sin(elongation * kDegToRad), cosE = std::cos(elongation * kDegToRad);
  int count = 0;
  for (int j = -kMoonHalfHeight; j <= kMoonHalfHeight; ++j) {
    for (int i = -kMoonHalfWidth; i <= kMoonHalfWidth; ++i) {
      if (!InDisc(i, j)) continue;
      const bool rim = !InDisc(i - 1, j) || !InDisc(i + 1, j) || !InDisc(i, j - 1) || !InDisc(i, j + 1);
      // A point of the moon's face is lit when the sun stands above it; seen
      // from the earth the sun lies elongation degrees beyond the face's
      // centre, towards (ex, ey).
      const double u = i / kMoonRadius, v = j * kPixelAspect / kMoonRadius;
      const double z = std::sqrt(std::max(0.0, 1 - u * u - v * v));
      const bool lit = sinE * (u * ex + v * ey) - cosE * z > 0;
      if (!lit && !rim) continue;
      dx[count] = static_cast<int8_t>(i);
      dy[count] = static_cast<int8_t>(j);
      ++count;
    }
  }
  return count;
}

double MoonElongation(double moonLat, double moonLon, double sunLat, double sunLon) {
  return std::acos(std::clamp(Dot(UnitVector(moonLat, moonLon), UnitVector(sunLat, sunLon)), -1.0, 1.0)) * kRadToDeg;
}

void PrepareMoonMarker() {
  MoonPosition(g.universalTime, g.moonLat, g.moonLon);
  PlaceMarker();
  const Vector3 moon = UnitVector(g.moonLat, g.moonLon);
  const Vector3 sun = UnitVector(g.sunLat, g.sunLon);
  const double elongation = MoonElongation(g.moonLat, g.moonLon, g.sunLat, g.sunLon);
  double ex, ey;
  DirectionTowardsSun(moon, sun, ex, ey);
  int8_t dx[kMoonBoxPixels], dy[kMoonBoxPixels];
  const int n = MoonShape(elongation, ex, ey, dx, dy);
  // The drawn planes' bits under each pixel, read as a colour test.
  const uint8_t savedCompare = gd.comparePlanes;
  gd.comparePlanes = gd.planeMask;
  marker.count = 0;
  for (int i = 0; i < n; ++i) {
    const int16_t x = static_cast<int16_t>(g.moonX + dx[i]), y = static_cast<int16_t>(g.moonY + dy[i]);
    if (x < 0 || x > gd.maxX || y < 0 || y > gd.maxY) continue;
    marker.x[marker.count] = x;
    marker.y[marker.count] = y;
    marker.wasSet[marker.count] = PixelMatches(x, y, kAllPlanes);
    ++marker.count;
  }
  gd.comparePlanes = savedCompare;
}

void DrawMoonMarker() {
  const uint8_t savedCompare = gd.comparePlanes;
  gd.comparePlanes = gd.planeMask;
  SetDrawMode(kKeepMode, kKeepColour);
  for (int i = 0; i < marker.count; ++i) {
    const bool untouched = PixelMatches(marker.x[i], marker.y[i], kAllPlanes) == marker.wasSet[i];
    if (untouched) PlotPixel(marker.x[i], marker.y[i]);
  }
  gd.comparePlanes = savedCompare;
}
