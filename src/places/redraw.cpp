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

// The labels of the places drawn so far in this redraw, by placeTable entry.
LabelBox drawnLabels[kMaxPlaces + 1];

// The place's screen point leaves room for its marker, whose arms reach 4
// pixels across and 3 up and down, inside the screen's edge pixels.
constexpr int kMarkerArmX = 4;
constexpr int kMarkerArmY = 3;
bool MarkerFits(int16_t x, int16_t y) {
  return y > kMarkerArmY && y < gd.maxY - kMarkerArmY && x > kMarkerArmX && x < gd.maxX - kMarkerArmX;
}

LabelFrame ScreenFrame() {
  return {1.0, 1.0, 0, 0, double(gd.maxX), double(gd.maxY), double(redraw.mapAreaBottom), 0, 0, 0};
}

bool InDisc(const LabelFrame& f, double x, double y) {
  return f.discR <= 0 || (x - f.discX) * (x - f.discX) + (y - f.discY) * (y - f.discY) <= f.discR * f.discR;
}

constexpr int kLabelGapX = 7;   // the label beside the marker: 7 pixels from its point
constexpr int kLabelGapY = 3;   // below or above it: 3 pixels, and ...
constexpr int kCharWidth = 8;   // pixels of a character of the screen's fonts

}  // namespace

bool PlacePointFits(const LabelFrame& f, double x, double y) {
  return y > f.top + kMarkerArmY * f.unit && y < f.maxY - kMarkerArmY * f.unit &&
         x > f.left + kMarkerArmX * f.unit && x < f.maxX - kMarkerArmX * f.unit && y < f.mapBottom;
}

bool FindLabelSpot(const LabelFrame& f, double x, double y, double w, double h, int choice,
                   const LabelBox* earlier, int count, bool testOverlap, double& lx, double& ly) {
  const int first = choice == 0 ? 0 : choice - 1;
  const int last = choice == 0 ? kLabelPositions - 1 : choice - 1;
  for (int j = first; j <= last; j++) {
    const LabelPlacement& m = kLabelPlacements[j];
    // w and h are even on the screen, so their halves are whole there.
    lx = x + kLabelGapX * f.unit * m.a + (w / 2) * m.b;
    ly = y + (h / 2) * m.c + kLabelGapY * f.unitY * m.d + m.e * f.unitY;
    if (ly <= f.top || lx <= f.left || ly + h >= f.mapBottom || lx + w >= f.maxX) continue;
    if (!InDisc(f, lx, ly) || !InDisc(f, lx + w, ly) || !InDisc(f, lx, ly + h) || !InDisc(f, lx + w, ly + h))
      continue;
    bool overlaps = false;
    for (int i = 0; testOverlap && !overlaps && i < count; i++) {
      const LabelBox& b = earlier[i];
      overlaps = ly + h >= b.y && b.y + h >= ly && b.x + b.w >= lx && lx + w >= b.x;
    }
    if (!overlaps) return true;
  }
  return false;
}

int ComposeLabelText(std::string& text, int8_t timeCode, int16_t zoneIndex) {
  if (timeCode > -100) {
    text += kTimeSpace;
    Cut(text, kLabelTextMax);
  }
  const int timeChars = static_cast<int>(text.size());
  if (timeCode == kZoneTimeNamed) {
    text += ' ';
    text += zones.zoneTable[zoneIndex].standardName;
    Cut(text, kLabelTextMax);
  }
  return timeChars;
}

double TimeLabelX(double lx, int timeChars, double charWidth) {
  return lx + timeChars * charWidth - kTimeLead / kCharWidth * charWidth;
}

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

  const int timeChars = ComposeLabelText(text, p.timeCode, p.zoneIndex);
  const int w = kCharWidth * static_cast<int>(text.size());
  const int h = labelHeight;
  p.nameLength = static_cast<uint8_t>(text.size());

  // A place is taken only where DrawPlace draws it, so that no time is
  // shown for a place without its name and marker.
  const LabelFrame frame = ScreenFrame();
  if (!PlacePointFits(frame, x, y)) return false;
  if (text.empty()) return false;

  double lx, ly;
  if (!FindLabelSpot(frame, x, y, w, h, choice, drawnLabels + 1, n - 1, settings.placesOn == 1, lx, ly)) return false;
  p.nameX = static_cast<int16_t>(lx);
  p.labelY = static_cast<int16_t>(ly);
  drawnLabels[n] = {lx, ly, double(w)};
  if (p.timeCode > -100) {
    places.placeTimesOn = 1;
    p.labelX = static_cast<int16_t>(TimeLabelX(lx, timeChars, kCharWidth));
  }
  DrawPlace(settings.markersOn, settings.placesOn, lat, lon, text, p.nameX, p.labelY, p.labelFont, p.labelColour);
  return true;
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

int ReadPlacesInOrder(bool (*placeOne)(int slot, const LabelRequest& request, int n, void* context),
                      void* context) {
  DataFile file;
  if (!OpenPlaceFile(file)) return 0;
  const bool headerIsRecord = ReadPlaceHeader(file);

  int n = 1, k = 1;
  bool firstRecord = true;
  do {
    const LabelRequest r = ReadPlaceRecord(file, k, n, firstRecord, headerIsRecord && firstRecord);
    firstRecord = false;
    if (placeOne(k, r, n, context)) {
      n++;
      if (k < kPlaceSlots) k++;
    }
  } while (!AtEndOfFile(file) && n <= kMaxPlaces);
  CloseFile(file);
  return n - 1;
}

void DrawPlaces() {
  places.placeTimesOn = 0;
  const auto placeOne = [](int slot, const LabelRequest& r, int n, void*) {
    return PlaceLabel(slot, r.choice, r.labelHeight, n);
  };
  places.placeCount = static_cast<int16_t>(ReadPlacesInOrder(placeOne, nullptr));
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
