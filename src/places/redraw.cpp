// Full redraw of the static picture, label placement with the overlap test, one place's marker and label.
#include "places/redraw.h"

#include "config/fields.h"
#include "config/zones.h"
#include "config/settings.h"
#include "graphics/graphics.h"
#include "map/grid.h"
#include "map/mapfile.h"
#include "map/projection.h"
#include "places/places.h"
#include "time/trig.h"

RedrawState redraw;

namespace {

// Label placement: with the place at (x, y), label width w and height h,
// lx = x + 7a + (w div 2) b and ly = y + (h div 2) c + 3d + e.
struct LabelPlacement {
  int8_t a, b, c, d, e;
};
constexpr LabelPlacement kLabelPlacements[kLabelPositions] = {
    {1, 0, -1, 0, 0},    // right
    {-1, -2, -1, 0, 0},  // left
    {0, -1, 0, 1, 1},    // below
    {0, -1, 0, -1, -9},  // above
};

constexpr char kTimeSpace[] = "      ";  // six blanks: a blank, hh:mm
constexpr int kTimeLead = 40;            // the time begins 40 pixels before the end of the space

// The label at (lx, ly), w by h, touches or overlaps an earlier label of this redraw.
bool OverlapsEarlierLabel(int lx, int ly, int w, int h, int n) {
  for (int i = 1; i < n; i++) {
    const PlaceRecord& p = places.placeTable[i];
    if (ly + h >= p.labelY && p.labelY + h >= ly && p.nameX + 8 * p.nameLength >= lx &&
        lx + w >= p.nameX)
      return true;
  }
  return false;
}

// The place's screen point leaves room for its marker, whose arms reach 4
// pixels across and 3 up and down, inside the screen's edge pixels.
constexpr int kMarkerArmX = 4;
constexpr int kMarkerArmY = 3;
bool MarkerFits(int16_t x, int16_t y) {
  return y > kMarkerArmY && y < gd.maxY - kMarkerArmY && x > kMarkerArmX && x < gd.maxX - kMarkerArmX;
}

}  // namespace

int16_t MapAreaBottom(uint8_t legendMode) {
  const int16_t top = LegendTop(legendMode);
  return top != 0 ? top : gd.maxY;
}

bool PlaceLabel(int slot, int choice, int labelHeight, int n) {
  double lat = places.placeSlotLat[slot];
  double& lon = places.placeSlotLon[slot];
  std::string& text = places.placeSlotText[slot];
  PlaceRecord& p = places.placeTable[n];

  if (!proj.isPolar) WrapToMapWindow(lon);
  int16_t x, y;
  MapToScreen(lat, lon, x, y);

  if (p.timeCode > -100) {
    text += kTimeSpace;
    Cut(text, kLabelTextMax);
  }
  int t = 8 * static_cast<int>(text.size());
  if (p.timeCode == kZoneTimeNamed) {
    text += ' ';
    text += zones.zoneTable[p.zoneIndex].standardName;
    Cut(text, kLabelTextMax);
  }
  int w = 8 * static_cast<int>(text.size());
  int h = labelHeight;
  p.nameLength = static_cast<uint8_t>(text.size());

  // A place is taken only where DrawPlace draws it, so that no time is
  // shown for a place without its name and marker.
  if (!MarkerFits(x, y) || y >= redraw.mapAreaBottom) return false;
  if (text.empty()) return false;

  int first = choice == 0 ? 0 : choice - 1;
  int last = choice == 0 ? kLabelPositions - 1 : choice - 1;
  for (int j = first; j <= last; j++) {
    const LabelPlacement& m = kLabelPlacements[j];
    int lx = x + 7 * m.a + (w / 2) * m.b;
    int ly = y + (h / 2) * m.c + 3 * m.d + m.e;
    if (ly <= 0 || lx <= 0 || ly + h >= redraw.mapAreaBottom || lx + w >= gd.maxX) continue;
    if (settings.placesOn == 1 && OverlapsEarlierLabel(lx, ly, w, h, n)) continue;

    p.nameX = static_cast<int16_t>(lx);
    p.labelY = static_cast<int16_t>(ly);
    if (p.timeCode > -100) {
      places.placeTimesOn = 1;
      p.labelX = static_cast<int16_t>(lx + t - kTimeLead);
    }
    DrawPlace(settings.markersOn, settings.placesOn, lat, lon, text, p.nameX, p.labelY, p.labelFont,
              p.labelColour);
    return true;
  }
  return false;
}

void DrawPlace(bool markers, bool labels, double lat, double lon, const std::string& text,
               int16_t labelX, int16_t labelY, uint8_t font, uint8_t colour) {
  int16_t x, y;
  MapToScreen(lat, lon, x, y);
  gd.textBackground = kNoBackground;
  gd.fontIndex = font;
  gd.drawColour = colour;
  if (!MarkerFits(x, y)) return;
  if (markers) {
    DrawLine(x - 4, y, x + 4, y);
    DrawLine(x, y - 3, x, y + 3);
  }
  if (labels && labelX > 0) DrawText(labelX, labelY, text);
}

void DrawPlaces() {
  DataFile file;
  if (!OpenPlaceFile(file)) return;
  const bool headerIsRecord = ReadPlaceHeader(file);

  int n = 1, k = 1;
  bool firstRecord = true;
  places.placeTimesOn = 0;
  do {
    const LabelRequest r = ReadPlaceRecord(file, k, n, firstRecord, headerIsRecord && firstRecord);
    firstRecord = false;
    if (PlaceLabel(k, r.choice, r.labelHeight, n)) {
      n++;
      if (k < kPlaceSlots) k++;
    }
  } while (!AtEndOfFile(file) && n <= kMaxPlaces);

  places.placeCount = static_cast<int16_t>(n - 1);
  CloseFile(file);
}

bool RedrawAll() {
  redraw.pageRecords = 0;
  LoadMap();
  if (KeyArrived()) return false;
  redraw.mapAreaBottom = MapAreaBottom(settings.legendMode);
  gd.planeMask = kAllPlanes;
  SetDrawMode(kKeepMode, kKeepColour);
  if (settings.gridOn) DrawGrid();

  gd.fontIndex = 2;
  gd.drawColour = 15;
  DrawPlaces();

  // The legend of the display update is written in this font and colour.
  gd.fontIndex = 2;
  gd.drawColour = 15;
  if (gd.maxY > 320) gd.fontIndex = 0;

  if (settings.hideChanges == 1) {
    gd.planeMask = kDayNightPlane;
    redraw.pageCopyPending = 1;
  } else {
    redraw.pageCopyPending = 0;
    CopyPage(0, 1, kAllPlanes);
    SwitchScreen(kScreenGraphics | kScreenResetDayNight, CurrentScreenSettings());
  }
  return true;
}
