// Pictures at any size: the map, day and night, grid, places, markers and
// legend of the program's state laid out in output pixels with the rules
// the screen uses, as the display list the vector module paints.
#include "driver/sizedpicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "config/settings.h"
#include "config/zones.h"
#include "driver/legend.h"
#include "driver/moonmarker.h"
#include "driver/state.h"
#include "graphics/graphics.h"
#include "map/grid.h"
#include "map/mapfile.h"
#include "map/projection.h"
#include "map/sizedmap.h"
#include "map/twilight.h"
#include "map/vectors.h"
#include "places/places.h"
#include "places/redraw.h"
#include "time/sun.h"
#include "time/trig.h"

namespace {

// Colours (feature numbers; the map's are shaded night or day by bit 3).
constexpr uint8_t kBoundaryColour = 0;
constexpr uint8_t kOceanColour = 1;
constexpr uint8_t kLandColour = 2;
constexpr uint8_t kCoastColour = 3;
constexpr uint8_t kFrameColour = 15;     // the frame as the display pass draws it: feature 7, lit
constexpr uint8_t kTitleColour = 15;     // the SHOWMN label
constexpr uint8_t kLegendColour = 12;    // legend text ...
constexpr uint8_t kLegendBackground = 4; // ... and the box behind it and behind the place times
constexpr uint8_t kLargeFont = 0;        // the 8x14 font: labels with option E

// Sizes in pixels of the 640x350 screen, scaled by the picture's unit.
constexpr double kCharWidth = 8;         // a character's advance: the font is sized to it
constexpr double kLargeFontScale = 1.25; // option E's labels, against the others
constexpr double kScreenLabelHeight = 8; // pixels of a label on the screen (font 2)
constexpr double kTitleInset = 2;        // the SHOWMN label's gap from the right edge ...
constexpr double kTitleTop = 1;          // ... and its y
constexpr double kLegendPad = 1;         // above and below the legend's lines
constexpr double kMarkerArmX = 4, kMarkerArmY = 4;  // the place marker's arms (square pixels)
constexpr double kSunArm = 9;            // the sun marker: lines reaching 9, circles of 9 and 6
constexpr double kSunInnerRadius = 6;
constexpr double kMoonRadius = 7.5;      // the moon marker's disc
constexpr double kMoonStep = 0.01;       // radians: the step towards the sun that gives its direction
constexpr int kMoonRimPoints = 48;       // points of a circle's path
// Line widths (screen pixels), and the thinnest line in picture pixels.
constexpr double kCoastWidth = 0.45, kBorderWidth = 0.35, kGridWidth = 0.3, kMarkerWidth = 0.5, kSunWidth = 0.6;
constexpr double kThinnest = 1.0;
constexpr int kCirclePoints = 180;       // points of a grid circle
constexpr double kFinestStep = 1.5;      // picture pixels: map points closer than this to the last are dropped
constexpr size_t kRoomForMarks = 4096;   // points and paths beyond the map's: grid, markers, boxes
constexpr int64_t kLayerParts = 4;       // parts a vector layer is projected in, each on a thread

// The picture's text: the font size that gives a character kCharWidth
// screen pixels, and the line box at that size.
struct TextFont {
  double size, charWidth, height, ascent;
};

TextFont FontAt(double unit, double scale) {
  const double probe = 100;
  const VecTextMetrics m = VectorTextMetrics("0", probe);
  TextFont f{};
  f.size = kCharWidth * unit * scale * probe / m.width;
  const VecTextMetrics at = VectorTextMetrics("0", f.size);
  f.charWidth = at.width;
  f.height = at.height;
  f.ascent = at.ascent;
  return f;
}

// The layout under construction.
struct Layout {
  SizedPicture* picture;
  VecDrawing* d;
  SizedMap map;
  double unit;
  TextFont font, largeFont;
  LabelFrame frame;
  std::vector<LabelBox> labels;  // the place labels placed so far, by entry
};

double Width(const Layout& l, double screenWidth) { return std::max(kThinnest, screenWidth * l.unit); }

// Starts a shape in the list; paths added after it belong to it.
VecShape& BeginShape(std::vector<VecShape>& list, VecDrawing& d, uint8_t paint, uint8_t colour, double width) {
  VecShape shape{};
  shape.paint = paint;
  shape.colour = colour;
  shape.lineWidth = float(width);
  shape.firstPath = int32_t(d.paths.size());
  list.push_back(shape);
  return list.back();
}

void AddPath(VecDrawing& d, VecShape& shape, const double* xy, int count, bool closed) {
  d.paths.push_back({int32_t(d.points.size()), count, uint8_t(closed)});
  for (int i = 0; i < count; ++i) d.points.push_back({float(xy[2 * i]), float(xy[2 * i + 1])});
  shape.pathCount++;
}

void AddLine(VecDrawing& d, VecShape& shape, double x1, double y1, double x2, double y2) {
  const double xy[] = {x1, y1, x2, y2};
  AddPath(d, shape, xy, 2, false);
}

void AddCircle(VecDrawing& d, VecShape& shape, double cx, double cy, double r, int points) {
  std::vector<double> xy;
  for (int i = 0; i < points; ++i) {
    const double a = 2 * M_PI * i / points;
    xy.push_back(cx + r * std::cos(a));
    xy.push_back(cy + r * std::sin(a));
  }
  AddPath(d, shape, xy.data(), points, true);
}

// [SECTION] The map

// A layer's paths projected into the picture, as AddPath would put them
// into a drawing of their own.
struct ProjectedLayer {
  std::vector<VecPoint> points;
  std::vector<VecPath> paths;  // first: into points
};

// A layer's paths [firstPath, endPath) projected into the picture; on
// rectangular maps whose data goes round the globe, copies a turn to each
// side where they show.
void ProjectLayer(const SizedMap& m, const VectorLayer& layer, int32_t firstPath, int32_t endPath, bool closed,
                  ProjectedLayer& out) {
  std::vector<double> xy;
  for (int32_t p = firstPath; p < endPath; ++p) {
    const VectorPath& path = layer.paths[p];
    if (path.count < 2 || path.first < 0 || path.first + path.count > layer.pointCount) continue;
    // Points closer than kFinestStep to the last one kept add nothing the
    // picture can show; the path's last point is always kept.
    xy.clear();
    double left = 1e300, right = -1e300;
    for (int32_t i = 0; i < path.count; ++i) {
      const float* point = layer.lonLat + 2 * size_t(path.first + i);
      double x, y;
      SizedToPicture(m, point[1], point[0], x, y);
      const size_t n = xy.size();
      if (n >= 2 && i + 1 < path.count && std::fabs(x - xy[n - 2]) < kFinestStep && std::fabs(y - xy[n - 1]) < kFinestStep)
        continue;
      xy.push_back(x);
      xy.push_back(y);
      left = std::min(left, x);
      right = std::max(right, x);
    }
    const int count = int(xy.size() / 2);
    const int copies = m.wraps && !m.isPolar ? 1 : 0;
    const double turn = 360 * m.scale;
    for (int k = -copies; k <= copies; ++k) {
      if (right + k * turn < 0 || left + k * turn > m.width) continue;
      if (k != 0)
        for (int i = 0; i < count; ++i) xy[2 * size_t(i)] += k * turn;
      out.paths.push_back({int32_t(out.points.size()), count, uint8_t(closed)});
      for (int i = 0; i < count; ++i) out.points.push_back({float(xy[2 * size_t(i)]), float(xy[2 * size_t(i) + 1])});
      if (k != 0)
        for (int i = 0; i < count; ++i) xy[2 * size_t(i)] -= k * turn;
    }
  }
}

// A projected layer's paths into the drawing as the shape's.
void AppendLayer(VecDrawing& d, VecShape& shape, const ProjectedLayer& layer) {
  const int32_t offset = int32_t(d.points.size());
  d.points.insert(d.points.end(), layer.points.begin(), layer.points.end());
  for (const VecPath& path : layer.paths) d.paths.push_back({path.first + offset, path.count, path.closed});
  shape.pathCount += int32_t(layer.paths.size());
}

// The map from its planes: each pixel takes the colour of the screen pixel
// under its centre (bits 0-2; bit 3 as well on a map with its own colours).
void AddFeatureImage(Layout& l) {
  const SizedMap& m = l.map;
  VecDrawing& d = *l.d;
  PictureBuffer<uint8_t>& f = l.picture->features;
  f.assign(size_t(d.width) * size_t(d.height), kFeatureOutside);
  const uint8_t keep = gd.fullColourMap ? 15 : 7;
  auto colourAt = [&](int sx, int sy) {
    const int byte = sy * (kPictureWidth / 8) + sx / 8, bit = 7 - sx % 8;
    int c = 0;
    for (int k = 0; k < 4; ++k) c |= ((mapFile.planes[k][byte] >> bit) & 1) << k;
    return uint8_t(c & keep);
  };
  for (int y = 0; y < m.height; ++y) {
    uint8_t* row = f.data() + size_t(y) * size_t(d.width);
    for (int x = 0; x < m.width; ++x) {
      double lat, lon;
      SizedFromPicture(m, x + 0.5, y + 0.5, lat, lon);
      double sx, sy;
      if (proj.isPolar) {
        const bool north = proj.topLat > kNorthPolarLimit;
        const double a = lon * kDegToRad, dd = north ? proj.topLat - lat : lat - proj.bottomLat;
        sx = proj.polarCentreX + std::sin(a) * dd * proj.polarXScale;
        sy = north ? proj.polarCentreY + std::cos(a) * dd * proj.polarYScale
                   : proj.polarCentreY - std::cos(a) * dd * proj.polarYScale;
      } else {
        double wrapped = lon;
        WrapToMapWindow(wrapped);
        sx = (wrapped - proj.westLon) * proj.xScale;
        sy = (proj.topLat - lat) * proj.yScale;
      }
      // The screen's edge pixels may hold a frame: the ones inside them stand in.
      const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
      if (ix >= 0 && ix < kPictureWidth && iy >= 0 && iy < kPictureHeight)
        row[x] = colourAt(std::clamp(ix, 1, kPictureWidth - 2), std::clamp(iy, 1, kPictureHeight - 2));
    }
  }
  d.featureImage = f.data();
}

void SetMapClip(Layout& l) {
  const SizedMap& m = l.map;
  VecClip& c = l.d->mapClip;
  if (m.isPolar) {
    c = {1, 0, 0, 0, 0, m.centreX, m.centreY, m.radius};
    return;
  }
  double x1, y1, x2, y2;
  SizedToPicture(m, std::min(m.dataNorth, 90.0), m.dataWest, x1, y1);
  SizedToPicture(m, std::max(m.dataSouth, -90.0), m.dataEast, x2, y2);
  if (m.wraps) x1 = 0, x2 = m.width;
  c = {0, std::max(0.0, x1), std::max(0.0, y1), std::min(double(m.width), x2), std::min(double(m.height), y2), 0, 0, 0};
}

// The box a regional map's own data covers, in the picture.
VecClip RegionalBox(const Layout& l, const MapVectors& v) {
  double x1, y1, x2, y2;
  SizedToPicture(l.map, v.north, v.west, x1, y1);
  SizedToPicture(l.map, v.south, v.east, x2, y2);
  return {0, x1, y1, x2, y2, 0, 0, 0};
}

void SetShapeClip(VecShape& shape, const VecClip& box, uint8_t mode) {
  shape.clip = mode;
  shape.box[0] = float(box.left), shape.box[1] = float(box.top);
  shape.box[2] = float(box.right), shape.box[3] = float(box.bottom);
}

// [SECTION] The grid

void AddRectangularGrid(Layout& l) {
  VecDrawing& d = *l.d;
  const SizedMap& m = l.map;
  const double spacing = settings.gridSpacing, u = l.unit;
  VecShape* lines = &BeginShape(d.mapShapes, d, kVecStroke, kGridColour, Width(l, kGridWidth));
  const double bottomLat = std::max(-90.0, m.topLat - m.height / m.scale);
  struct Label {
    std::string text;
    double x, y;
  };
  std::vector<Label> labels;
  for (double lat = GridLatitudeStart(spacing);;) {
    lat -= spacing;
    if (!(lat >= bottomLat)) break;
    double x, y;
    SizedToPicture(m, lat, m.westLon, x, y);
    if (y < d.mapClip.top + kGridTopMargin * u || y > d.mapClip.bottom - 1 - kGridBottomMargin * u) continue;
    AddLine(d, *lines, d.mapClip.left, y, d.mapClip.right, y);
    if (!settings.gridLabelsOn) continue;
    const std::string text = GridLabel(lat, 'N', 'S');
    // Centred on the line as the screen's 8-pixel glyphs are, 3 above it.
    const double w = VectorTextMetrics(text, l.font.size).width, ly = y - kGridLabelRaise * l.font.height / 8;
    labels.push_back({text, d.mapClip.left + kGridLabelInset * u, ly});
    labels.push_back({text, d.mapClip.right - kGridLabelInset * u - w, ly});
  }
  const double eastLon = m.westLon + m.width / m.scale;
  for (double lon = GridLongitudeStart(m.westLon, spacing);;) {
    lon += spacing;
    if (!(lon <= eastLon)) break;
    double x, y;
    SizedToPicture(m, 0, lon, x, y);
    if (x < d.mapClip.left + kGridSideMargin * u || x > d.mapClip.right - 1 - kGridSideMargin * u) continue;
    AddLine(d, *lines, x, d.mapClip.top, x, d.mapClip.bottom);
    if (!settings.gridLabelsOn) continue;
    double v = lon;
    WrapToHalfTurn(v);
    const std::string text = GridLabel(v, 'E', 'W');
    const double w = VectorTextMetrics(text, l.font.size).width;
    labels.push_back({text, x - w / 2 + kGridLabelShift * u, d.mapClip.top + kGridLabelInset * u});
  }
  for (const Label& label : labels)
    d.mapTexts.push_back({label.text, float(label.x), float(label.y), float(l.font.size), kGridLabelColour, -1});
}

void AddPolarGrid(Layout& l) {
  VecDrawing& d = *l.d;
  const SizedMap& m = l.map;
  const double spacing = settings.gridSpacing, e = std::fabs(proj.topLat - proj.bottomLat);
  VecShape* lines = &BeginShape(d.mapShapes, d, kVecStroke, kGridColour, Width(l, kGridWidth));
  for (double r = spacing; r <= e * (1 + kPolarGridReach); r += spacing)
    AddCircle(d, *lines, m.centreX, m.centreY, r * m.scale, kCirclePoints);
  const double reach = e * (1 + kPolarGridReach) * m.scale;
  for (double lon = 0; lon < 360; lon += spacing) {
    const double a = lon * kDegToRad;
    const double dy = m.north ? std::cos(a) : -std::cos(a);
    AddLine(d, *lines, m.centreX, m.centreY, m.centreX + std::sin(a) * reach, m.centreY + dy * reach);
  }
}

// [SECTION] Places

// A place's point in the picture, or false where the map shows nothing.
bool PlacePoint(const Layout& l, double lat, double lon, double& x, double& y) {
  if (!SizedCovers(l.map, lat, lon)) return false;
  SizedToPicture(l.map, lat, SizedWindowLon(l.map, lon), x, y);
  return true;
}

bool PlaceOne(int slot, const LabelRequest& request, int n, void* context) {
  Layout& l = *static_cast<Layout*>(context);
  VecDrawing& d = *l.d;
  const PlaceRecord& p = places.placeTable[n];
  std::string text = places.placeSlotText[slot];
  double x, y;
  if (!PlacePoint(l, places.placeSlotLat[slot], places.placeSlotLon[slot], x, y)) return false;
  const int timeChars = ComposeLabelText(text, p.timeCode, p.zoneIndex);
  const TextFont& font = p.labelFont == kLargeFont ? l.largeFont : l.font;
  const double w = VectorTextMetrics(text, font.size).width, h = font.height;
  if (!PlacePointFits(l.frame, x, y) || text.empty()) return false;
  double lx, ly;
  if (!FindLabelSpot(l.frame, x, y, w, h, request.choice, l.labels.data() + 1, n - 1, settings.placesOn == 1, lx, ly))
    return false;
  l.labels.resize(size_t(n) + 1);
  l.labels[size_t(n)] = {lx, ly, w};
  if (settings.markersOn) {
    VecShape& marker = BeginShape(d.mapShapes, d, kVecStroke, p.labelColour, Width(l, kMarkerWidth));
    AddLine(d, marker, x - kMarkerArmX * l.unit, y, x + kMarkerArmX * l.unit, y);
    AddLine(d, marker, x, y - kMarkerArmY * l.unit, x, y + kMarkerArmY * l.unit);
  }
  if (!settings.placesOn) return true;
  d.mapTexts.push_back({text, float(lx), float(ly), float(font.size), p.labelColour, -1});
  if (p.timeCode > -100) {
    char time[kLabelTextMax + 1];
    const size_t length = PlaceTimeText(p, time, sizeof time);
    d.topTexts.push_back({std::string(time, length), float(TimeLabelX(lx, timeChars, font.charWidth)), float(ly),
                          float(font.size), p.labelColour, kLegendBackground});
  }
  return true;
}

// The places as the screen's redraw places them, in the picture's pixels;
// the screen's own place records are left as they were.
void AddPlaces(Layout& l) {
  if (!settings.placesOn && !settings.markersOn) return;
  const PlaceState screenPlaces = places;  // the records, the slots and the home place
  const ZoneRecord displayZone = zones.displayZone, pcZone = zones.pcZone;
  ReadPlacesInOrder(PlaceOne, &l);
  places = screenPlaces;
  zones.displayZone = displayZone;
  zones.pcZone = pcZone;
}

// [SECTION] Sun and moon markers

// Where a marker of (lat, lon) stands: on a polar map a point off the
// picture is held at its edge, as the screen's markers are.
void MarkerPoint(const Layout& l, double lat, double lon, double& x, double& y) {
  SizedToPicture(l.map, lat, SizedWindowLon(l.map, lon), x, y);
  if (!l.map.isPolar) return;
  x = std::clamp(x, 0.0, double(l.map.width - 1));
  y = std::clamp(y, 0.0, double(l.map.height - 1));
}

void AddSunMarker(Layout& l) {
  VecDrawing& d = *l.d;
  double x, y;
  MarkerPoint(l, g.sunLat, g.sunLon, x, y);
  const double arm = kSunArm * l.unit;
  VecShape& sun = BeginShape(d.swapShapes, d, kVecStroke, kFrameColour, Width(l, kSunWidth));
  AddLine(d, sun, x, y - arm, x, y + arm);
  AddLine(d, sun, x - arm, y, x + arm, y);
  AddCircle(d, sun, x, y, arm, kMoonRimPoints);
  AddCircle(d, sun, x, y, kSunInnerRadius * l.unit, kMoonRimPoints);
}

// The moon's disc with its lit part filled: the limb's half towards the sun
// and the terminator, the half ellipse whose width along the sun's direction
// is cos(elongation) of the radius (the rule of MoonShape, as a path).
void AddMoonMarker(Layout& l) {
  VecDrawing& d = *l.d;
  double x, y;
  MarkerPoint(l, g.moonLat, g.moonLon, x, y);
  // The sun's direction in the picture: a small step from the moon along
  // the great circle towards the sun, through the picture's projection.
  const double mLat = g.moonLat * kDegToRad, mLon = g.moonLon * kDegToRad;
  const double sLat = g.sunLat * kDegToRad, sLon = g.sunLon * kDegToRad;
  const double mv[3] = {std::cos(mLat) * std::cos(mLon), std::cos(mLat) * std::sin(mLon), std::sin(mLat)};
  const double sv[3] = {std::cos(sLat) * std::cos(sLon), std::cos(sLat) * std::sin(sLon), std::sin(sLat)};
  const double c = mv[0] * sv[0] + mv[1] * sv[1] + mv[2] * sv[2];
  double t[3] = {sv[0] - c * mv[0], sv[1] - c * mv[1], sv[2] - c * mv[2]};
  const double tl = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
  double ex = 1, ey = 0;
  if (tl > 0) {
    double q[3];
    for (int i = 0; i < 3; ++i) q[i] = mv[i] + kMoonStep * t[i] / tl;
    const double qLat = std::atan2(q[2], std::hypot(q[0], q[1])) * kRadToDeg;
    const double qLon = std::atan2(q[1], q[0]) * kRadToDeg;
    double mx, my, qx, qy;
    SizedToPicture(l.map, g.moonLat, g.moonLon, mx, my);
    double lonNear = qLon;
    while (lonNear - g.moonLon > 180) lonNear -= 360;
    while (lonNear - g.moonLon < -180) lonNear += 360;
    SizedToPicture(l.map, qLat, lonNear, qx, qy);
    const double len = std::hypot(qx - mx, qy - my);
    if (len > 0) ex = (qx - mx) / len, ey = (qy - my) / len;
  }
  const double px = -ey, py = ex;  // across the sun's direction
  const double r = kMoonRadius * l.unit;
  const double cosE = std::cos(MoonElongation(g.moonLat, g.moonLon, g.sunLat, g.sunLon) * kDegToRad);
  std::vector<double> lit;
  for (int i = 0; i <= kMoonRimPoints / 2; ++i) {  // the limb towards the sun
    const double a = M_PI * i / (kMoonRimPoints / 2);
    lit.push_back(x + r * (std::cos(a) * px + std::sin(a) * ex));
    lit.push_back(y + r * (std::cos(a) * py + std::sin(a) * ey));
  }
  for (int i = kMoonRimPoints / 2; i >= 0; --i) {  // back along the terminator
    const double a = M_PI * i / (kMoonRimPoints / 2);
    lit.push_back(x + r * (std::cos(a) * px + cosE * std::sin(a) * ex));
    lit.push_back(y + r * (std::cos(a) * py + cosE * std::sin(a) * ey));
  }
  VecShape& phase = BeginShape(d.swapShapes, d, kVecFillWinding, kFrameColour, 0);
  AddPath(d, phase, lit.data(), int(lit.size() / 2), true);
  VecShape& rim = BeginShape(d.swapShapes, d, kVecStroke, kFrameColour, Width(l, kSunWidth));
  AddCircle(d, rim, x, y, r, kMoonRimPoints);
}

// [SECTION] Legend

double LegendStripHeight(const Layout& l) {
  const int lines = LegendLineCount();
  return lines == 0 ? 0 : std::ceil(lines * l.font.height + 2 * kLegendPad * l.unit);
}

void AddLegend(Layout& l, double top) {
  VecDrawing& d = *l.d;
  const int lines = LegendLineCount();
  if (lines == 0) return;
  VecShape& strip = BeginShape(d.topShapes, d, kVecFillWinding, kLegendBackground, 0);
  const double box[] = {0, top, double(d.width), top, double(d.width), double(d.height), 0, double(d.height)};
  AddPath(d, strip, box, 4, true);
  // The upper line of FULL above the lower one.
  for (int line = 0; line < lines; ++line) {
    BuildLegendText(line);
    const double w = VectorTextMetrics(g.legendText, l.font.size).width;
    const double y = top + kLegendPad * l.unit + (lines - 1 - line) * l.font.height;
    d.topTexts.push_back({g.legendText, float(std::round((d.width - w) / 2)), float(y), float(l.font.size),
                          kLegendColour, kLegendBackground});
  }
}

// Waits for side work when it goes out of scope, should the layout end on
// an error while the work runs on what it lays out.
struct SideWorkWaiter {
  int id = -1;  // the side work (-1: none)
  ~SideWorkWaiter() {
    try {
      WaitSideWork(id);
    } catch (...) {
    }
  }
};

}  // namespace

void BuildSizedPicture(int width, int height, const MapVectors& vectors, SizedPicture& picture) {
  picture.drawing = VecDrawing{};
  VecDrawing& d = picture.drawing;
  d.width = width;
  d.height = height;
  PicturePalette(d.palette);
  d.background = kFrameColour;

  Layout l{};
  l.picture = &picture;
  l.d = &d;
  l.unit = SizedUnit(width, height);
  l.font = FontAt(l.unit, 1);
  l.largeFont = FontAt(l.unit, kLargeFontScale);
  const int mapHeight = height - int(LegendStripHeight(l));

  // The map's data: its vectors, else its planes (or the blank ocean of no map).
  const bool regional = vectors.present && !proj.isPolar && vectors.east - vectors.west < 360;
  if (regional)
    l.map = LayOutSizedMap(width, mapHeight, -180, 180, -90, 90);  // the world's data around the map's
  else if (vectors.present)
    l.map = LayOutSizedMap(width, mapHeight, vectors.west, vectors.east, vectors.south, vectors.north);
  else if (proj.isPolar)
    l.map = LayOutSizedMap(width, mapHeight, -180, 180, std::min(proj.topLat, proj.bottomLat),
                           std::max(proj.topLat, proj.bottomLat));
  else
    l.map = LayOutSizedMap(width, mapHeight, proj.westLon, proj.eastLon, proj.bottomLat, proj.topLat);
  SetMapClip(l);

  // Labels stay on the map: inside its box, or its disc.
  const VecClip& clip = d.mapClip;
  // The gaps above and below a marker were made for labels 8 pixels high.
  const double unitY = l.font.height / kScreenLabelHeight;
  if (clip.disc)
    l.frame = {l.unit, unitY, 0, 0, double(width - 1), double(mapHeight - 1), double(mapHeight), clip.cx, clip.cy,
               clip.r};
  else
    l.frame = {l.unit, unitY, clip.left, clip.top, clip.right - 1, clip.bottom - 1, clip.bottom, 0, 0, 0};

  d.mapBase = kOceanColour;
  // A regional map's data covers a box round it; around that box the world's.
  const MapVectors world = regional ? LoadWorldVectors() : MapVectors{};
  const VecClip box = RegionalBox(l, vectors);
  // The vector layers projected all at once, in parts of about the same
  // number of points, a thread each (they share nothing), and put into the
  // drawing in their order below.
  struct LayerJob {
    const VectorLayer* layer;
    int32_t firstPath, endPath;
    bool closed;
    ProjectedLayer projected;
  };
  std::vector<LayerJob> jobs;
  auto addJobs = [&](const VectorLayer& layer, bool closed) {
    const int64_t part = std::max<int64_t>(1, layer.pointCount / kLayerParts);
    int32_t first = 0;
    int64_t points = 0;
    for (int32_t p = 0; p < layer.pathCount; ++p) {
      points += layer.paths[p].count;
      if (points >= part || p + 1 == layer.pathCount) {
        jobs.push_back({&layer, first, p + 1, closed, {}});
        first = p + 1;
        points = 0;
      }
    }
  };
  if (vectors.present)
    for (const VectorLayerId id : {kVectorLand, kVectorLakes, kVectorCoast, kVectorBorders}) {
      const bool closed = id == kVectorLand || id == kVectorLakes;
      if (world.present) addJobs(world.layers[id], closed);
      addJobs(vectors.layers[id], closed);
    }
  RunTasks(int(jobs.size()), [&](int k) {
    LayerJob& job = jobs[size_t(k)];
    ProjectLayer(l.map, *job.layer, job.firstPath, job.endPath, job.closed, job.projected);
  });
  size_t points = 0, paths = 0;
  for (const LayerJob& job : jobs) points += job.projected.points.size(), paths += job.projected.paths.size();
  d.points.reserve(points + kRoomForMarks);
  d.paths.reserve(paths + kRoomForMarks);
  // A layer's parts, in order.
  auto appendJobs = [&](VecShape& shape, const VectorLayer& layer) {
    for (const LayerJob& job : jobs)
      if (job.layer == &layer) AppendLayer(d, shape, job.projected);
  };
  auto addLayers = [&](VectorLayerId id, uint8_t paint, uint8_t colour, double lineWidth) {
    if (world.present) {
      VecShape& shape = BeginShape(d.mapShapes, d, paint, colour, lineWidth);
      SetShapeClip(shape, box, kVecClipOutside);
      appendJobs(shape, world.layers[id]);
    }
    VecShape& shape = BeginShape(d.mapShapes, d, paint, colour, lineWidth);
    if (world.present) SetShapeClip(shape, box, kVecClipInside);
    appendJobs(shape, vectors.layers[id]);
  };

  // Day and night, beside the layout below (they share nothing): LIGHT all
  // lit, DARK all dark, else by the sun. SizedDayWeights writes every pixel
  // of the map's rows, so only the legend's below are cleared (a picture's
  // memory is written once).
  const size_t count = size_t(width) * size_t(height);
  SideWorkWaiter weights;
  if (TerminatorStyle()) {
    picture.weights.resize(count);
    const size_t mapPixels = size_t(width) * size_t(l.map.height);
    std::fill(picture.weights.begin() + long(mapPixels), picture.weights.end(), uint8_t(0));
    weights.id = StartSideWork([map = l.map, sunLat = g.sunLat, sunLon = g.sunLon, reversed = ReversedMap(),
                                sunAngleSin = sunState.sunAngleSin, twilight = settings.twilightOn && !gd.fullColourMap,
                                out = picture.weights.data()] {
      SizedDayWeights(map, sunLat, sunLon, reversed, sunAngleSin, twilight, out);
    });
  } else {
    picture.weights.assign(count, settings.screenStyle == kStyleLight ? kFullDayWeight : 0);
  }

  if (vectors.present) {
    addLayers(kVectorLand, kVecFillEvenOdd, kLandColour, 0);
    addLayers(kVectorLakes, kVecFillEvenOdd, kOceanColour, 0);
  } else if (mapFile.havePlanes) {
    AddFeatureImage(l);
  }
  if (settings.gridOn) proj.isPolar ? AddPolarGrid(l) : AddRectangularGrid(l);
  if (vectors.present) {
    addLayers(kVectorCoast, kVecStroke, kCoastColour, Width(l, kCoastWidth));
    addLayers(kVectorBorders, kVecStroke, kBoundaryColour, Width(l, kBorderWidth));
  }
  if (!mapFile.label.empty()) {
    const double w = VectorTextMetrics(mapFile.label, l.font.size).width;
    const double right = l.map.isPolar ? width : d.mapClip.right, top = l.map.isPolar ? 0 : d.mapClip.top;
    d.mapTexts.push_back({mapFile.label, float(right - w - kTitleInset * l.unit), float(top + kTitleTop * l.unit),
                          float(l.font.size), kTitleColour, -1});
  }
  AddPlaces(l);
  if (TerminatorStyle()) {
    AddSunMarker(l);
    if (settings.moonOn) AddMoonMarker(l);
  }
  AddLegend(l, mapHeight);

  WaitSideWork(std::exchange(weights.id, -1));
  d.dayWeight = picture.weights.data();
  d.keepMap = TimeLapseActive() || BackgroundActive();
}

void DrawSizedPicture(int width, int height, SizedPicture& picture) {
  // The picture's memory is first touched beside the layout: the painting
  // threads would otherwise queue for the pages as they first write them.
  SideWorkWaiter memory;
  memory.id = StartSideWork([&picture, count = size_t(width) * size_t(height)] { picture.pixels.resize(count); });
  const MapVectors vectors = mapFile.fileName.empty() ? MapVectors{} : LoadMapVectors(mapFile.fileName);
  BuildSizedPicture(width, height, vectors, picture);
  WaitSideWork(std::exchange(memory.id, -1));
  VectorRender(picture.drawing, picture.pixels.data());
}
