// Grid lines and labels over ocean and land: rectangular lines with their
// values, polar circles of latitude and meridians.
#include "map/grid.h"

#include <cmath>
#include <string>
#include <vector>

#include "config/settings.h"
#include "graphics/graphics.h"
#include "map/projection.h"
#include "time/trig.h"

namespace {

constexpr int kOcean = 1;
constexpr int kLand = 2;
constexpr int kLabelColour = kGridLabelColour;
constexpr int kLabelFont = 2;
constexpr int kLabelWidth = 8;  // pixels per glyph of the label font

void DrawLabel(int x, int y, const std::string& text) {
  gd.drawColour = kLabelColour;
  gd.textBackground = kNoBackground;
  DrawText(static_cast<int16_t>(x), static_cast<int16_t>(y), text);
}

void DrawPolarGrid() {
  double spacing = settings.gridSpacing;
  gd.planeMask = kDayNightPlane;
  double e = proj.topLat - proj.bottomLat;
  bool north = proj.topLat > kNorthPolarLimit;
  double limit = north ? proj.bottomLat - kPolarGridReach * e : proj.topLat + kPolarGridReach * e;

  // Circles of latitude from the pole out to the limit.
  for (double lat = north ? 90 : -90; north ? lat >= limit : lat <= limit;
       lat += north ? -spacing : spacing) {
    double d = north ? proj.topLat - lat : lat - proj.bottomLat;
    int32_t rx = Nearest(gd.maxX * d / e / 2);
    int32_t ry = Nearest(0.73 * rx);
    DrawEllipse(static_cast<int16_t>(proj.polarCentreX), static_cast<int16_t>(proj.polarCentreY),
                static_cast<int16_t>(rx), static_cast<int16_t>(ry));
  }

  // Meridians from the pole to the limit (clipped at the screen edges).
  for (double lon = 0; lon < 360; lon += spacing) {
    int16_t x, y;
    PolarToScreen(limit, lon, x, y);
    DrawLine(static_cast<int16_t>(proj.polarCentreX), static_cast<int16_t>(proj.polarCentreY), x, y);
  }

  // Line pixels over dark land and dark ocean become grid colour; the rest
  // lose their day/night bit at the next display update.
  gd.planeMask = kAllPlanes;
  SetDrawMode(kKeepMode, kKeepColour);
  const ColourChange changes[] = {{kLand + 8, kGridColour}, {kOcean + 8, kGridColour}};
  ReplaceColours(changes, 2);
}

void DrawRectangularGrid() {
  double spacing = settings.gridSpacing;

  for (double lat = GridLatitudeStart(spacing);;) {
    lat -= spacing;
    if (!(lat >= proj.bottomLat)) break;
    int16_t y = LatToY(lat);
    if (y < kGridTopMargin || y > gd.maxY - kGridBottomMargin) continue;
    DrawGridRow(0, y, gd.maxX);
    if (settings.gridLabelsOn) {
      std::string text = GridLabel(lat, 'N', 'S');
      DrawLabel(kGridLabelInset, y - kGridLabelRaise, text);
      DrawLabel(gd.maxX - kGridLabelInset - kLabelWidth * static_cast<int>(text.size()), y - kGridLabelRaise, text);
    }
  }

  // The meridians all together, row by row, then their labels: no label
  // pixel is ocean or land, so the order leaves the same picture.
  std::vector<int16_t> columns;
  std::vector<double> columnLons;
  for (double lon = GridLongitudeStart(proj.wrapLow, spacing);;) {
    lon += spacing;
    if (!(lon <= proj.eastLon)) break;
    int16_t x = LonToX(lon);
    if (x < kGridSideMargin || x > gd.maxX - kGridSideMargin) continue;
    columns.push_back(x);
    columnLons.push_back(lon);
  }
  PlotMatchingColumns(columns.data(), static_cast<int>(columns.size()), 0, gd.maxY, kOcean, kLand, kGridColour);
  for (size_t k = 0; k < columns.size() && settings.gridLabelsOn; ++k) {
    double v = columnLons[k];
    WrapToHalfTurn(v);
    std::string text = GridLabel(v, 'E', 'W');
    DrawLabel(columns[k] - kLabelWidth / 2 * static_cast<int>(text.size()) + kGridLabelShift, kGridLabelInset, text);
  }
}

}  // namespace

double GridLatitudeStart(double spacing) { return (std::trunc(90 / spacing) + 1) * spacing; }

double GridLongitudeStart(double low, double spacing) { return (std::trunc(low / spacing) - 1) * spacing; }

std::string GridLabel(double value, char positive, char negative) {
  return std::to_string(Nearest(std::fabs(value))) + (value < 0 ? negative : positive);
}

void DrawGridRow(int16_t x1, int16_t y, int16_t x2) { PlotMatchingSpan(x1, y, x2, kOcean, kLand, kGridColour); }

void DrawGridColumn(int16_t x, int16_t y1, int16_t y2) { PlotMatchingColumns(&x, 1, y1, y2, kOcean, kLand, kGridColour); }

void DrawGrid() {
  if (!settings.gridOn) return;
  gd.fontIndex = kLabelFont;
  if (proj.isPolar) {
    DrawPolarGrid();
  } else {
    DrawRectangularGrid();
  }
}
