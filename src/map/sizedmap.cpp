// The map in a picture of any size: layout of the map's box or disc and the
// conversions of its square-pixel projections.
#include "map/sizedmap.h"

#include <algorithm>
#include <cmath>

#include "map/projection.h"
#include "time/trig.h"

namespace {

// Lays the map in force into a picture and converts points with the result. LayOutSizedMap copies
// what it needs from proj into a SizedMap, and the conversions read only that, so a layout stays
// usable after proj changes. Rectangular longitudes go through SizedWindowLon before
// SizedToPicture, whose unrounded results may lie outside the picture.
constexpr double kTurn = 360;
constexpr double kScreenWidth = 640, kScreenShownHeight = 480;  // the 640x350 screen as a 4:3 monitor shows it

}  // namespace

SizedMap LayOutSizedMap(int width, int height, double west, double east, double south, double north) {
  SizedMap m{};
  m.width = width;
  m.height = height;
  m.isPolar = proj.isPolar;
  m.dataWest = west;
  m.dataEast = east;
  m.dataSouth = south;
  m.dataNorth = north;
  m.wraps = east - west >= kTurn;
  if (proj.isPolar) {
    m.north = proj.topLat > kNorthPolarLimit;
    m.poleLat = m.north ? proj.topLat : proj.bottomLat;
    m.centreX = width / 2.0;
    m.centreY = height / 2.0;
    m.radius = std::min(width, height) / 2.0;
    m.scale = m.radius / std::fabs(proj.topLat - proj.bottomLat);
    return m;
  }
  const double lonSpan = proj.eastLon - proj.westLon, latSpan = proj.topLat - proj.bottomLat;
  // The tighter direction sets the scale and the other shows more than the map: a 1000x400 area
  // for 360x180 degrees centred on 0, 0 gets 2.22 pixels per degree and westLon -225.
  m.scale = std::min(width / lonSpan, height / latSpan);
  m.westLon = (proj.westLon + proj.eastLon) / 2 - width / (2 * m.scale);
  m.topLat = (proj.topLat + proj.bottomLat) / 2 + height / (2 * m.scale);
  return m;
}

void SizedToPicture(const SizedMap& m, double lat, double lon, double& x, double& y) {
  if (!m.isPolar) {
    x = (lon - m.westLon) * m.scale;
    y = (m.topLat - lat) * m.scale;
    return;
  }
  const double a = lon * kDegToRad;
  const double d = (m.north ? m.poleLat - lat : lat - m.poleLat) * m.scale;
  x = m.centreX + std::sin(a) * d;
  y = m.north ? m.centreY + std::cos(a) * d : m.centreY - std::cos(a) * d;
}

bool SizedFromPicture(const SizedMap& m, double x, double y, double& lat, double& lon) {
  if (!m.isPolar) {
    lon = m.westLon + x / m.scale;
    lat = m.topLat - y / m.scale;
    return lat <= 90 && lat >= -90;
  }
  // Turning dy on a south map undoes SizedToPicture's sign, so one atan2 serves both poles.
  const double dx = x - m.centreX, dy = m.north ? y - m.centreY : m.centreY - y;
  const double r = std::hypot(dx, dy);
  lon = std::atan2(dx, dy) * kRadToDeg;
  lat = m.north ? m.poleLat - r / m.scale : m.poleLat + r / m.scale;
  return r <= m.radius && lat <= 90 && lat >= -90;
}

double SizedWindowLon(const SizedMap& m, double lon) {
  // Sine and cosine repeat every turn, so polar longitudes need no window.
  if (m.isPolar) return lon;
  while (lon < m.westLon) lon += kTurn;
  while (lon >= m.westLon + kTurn) lon -= kTurn;
  return lon;
}

bool SizedCovers(const SizedMap& m, double lat, double lon) {
  if (lat < m.dataSouth || lat > m.dataNorth) return false;
  if (m.wraps || m.isPolar) return true;
  while (lon < m.dataWest) lon += kTurn;
  while (lon > m.dataWest + kTurn) lon -= kTurn;
  // With data from 170 to 190, -175 has become 185 and is covered, while -160 has become 200 and
  // is not.
  return lon <= m.dataEast;
}

double SizedUnit(int pictureWidth, int pictureHeight) {
  // The smaller ratio wins: 1920x1080 gives 3 across and 2.25 down, so 2.25.
  return std::min(pictureWidth / kScreenWidth, pictureHeight / kScreenShownHeight);
}
