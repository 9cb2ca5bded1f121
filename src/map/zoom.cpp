// Zoom: the map catalogue from the "MAP*.EGA" files and the tool that steps
// between the maps containing the pointed point.
#include "map/zoom.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "config/colours.h"
#include "config/fields.h"
#include "config/settings.h"
#include "graphics/graphics.h"
#include "graphics/pointer.h"
#include "map/mapfile.h"
#include "map/projection.h"
#include "platform/platform.h"
#include "time/trig.h"

ZoomState zoom;

namespace {

constexpr int kButtonNext = 1;      // left button or Ctrl: more detailed map
constexpr int kButtonPrevious = 2;  // right button or Alt: less detailed map
constexpr int kButtonEnd = 4;       // middle button or Escape

// Reads entry bounds from the last record of "map<n>.EGA"; false when the
// file cannot be opened or holds no whole record.
bool ReadCatalogueEntry(int n, MapCatalogueEntry& entry) {
  DataFile file;
  if (!OpenRecordFile(file, "map" + std::to_string(n) + ".EGA")) return false;
  const long records = RecordCount(file);
  if (records < 1) {
    CloseFile(file);
    return false;
  }
  uint8_t trailer[kTrailerSize];
  SeekRecord(file, records - 1);
  ReadRecords(file, trailer, 1);
  CloseFile(file);
  entry.mapNumber = static_cast<int16_t>(n);
  entry.topLat = FieldReal(TrailerField(trailer, kTopField));
  entry.bottomLat = FieldReal(TrailerField(trailer, kBottomField));
  entry.westLon = FieldReal(TrailerField(trailer, kWestField));
  entry.eastLon = FieldReal(TrailerField(trailer, kEastField));
  entry.isPolar = TrailerField(trailer, kProjectionField) == "POLAR";
  return true;
}

bool OffScreen(int16_t x, int16_t y) { return x < 0 || y < 0 || x > gd.maxX || y > gd.maxY; }

}  // namespace

int MapNumberOfName(const char* name) {
  const size_t length = std::strlen(name);
  if (length < 4) return 0;
  const char* text = name + 3;
  const char* dot = std::strchr(text, '.');
  const std::string number(text, dot ? static_cast<size_t>(dot - text) : std::strlen(text));
  size_t i = 0;
  bool negative = false;
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
  if (i == number.size()) return 0;
  long n = 0;
  for (; i < number.size(); ++i) {
    if (number[i] < '0' || number[i] > '9') return 0;
    n = n * 10 + (number[i] - '0');
    if (n >= 10000) return 0;
  }
  if (negative || n <= 0) return 0;
  return static_cast<int>(n);
}

void BuildMapCatalogue() {
  zoom.catalogueCount = 0;
  for (const std::string& name : FindFiles("MAP*.EGA")) {
    if (zoom.catalogueCount >= kMaxCatalogue) break;
    const int n = MapNumberOfName(name.c_str());
    if (n == 0) continue;
    MapCatalogueEntry entry{};
    if (!ReadCatalogueEntry(n, entry)) continue;
    zoom.mapCatalogue[++zoom.catalogueCount] = entry;
  }
  SortMapCatalogue();
}

void SortMapCatalogue() {
  // Exchange sort, largest latitude range first; equal ranges are never
  // exchanged with each other directly.
  MapCatalogueEntry* c = zoom.mapCatalogue;
  for (int i = 1; i <= zoom.catalogueCount - 1; ++i)
    for (int j = i + 1; j <= zoom.catalogueCount; ++j)
      if (std::fabs(c[i].topLat - c[i].bottomLat) < std::fabs(c[j].topLat - c[j].bottomLat))
        std::swap(c[i], c[j]);
}

bool EntryContains(const MapCatalogueEntry& entry, double lat, double lon) {
  if (!(entry.bottomLat <= lat && lat <= entry.topLat)) return false;
  if (entry.isPolar) return true;
  if (!std::isfinite(lon) || !std::isfinite(entry.westLon)) return false;
  double l = lon;
  // Whole turns at once first, so that an absurd longitude cannot spin;
  // then at most a few single turns (far from 0 a turn no longer moves l).
  if (std::fabs(l - entry.westLon) > 720) l -= 360 * std::floor((l - entry.westLon) / 360);
  for (int turns = 0; turns < 4 && l < entry.westLon; ++turns) l += 360;
  for (int turns = 0; turns < 4 && l >= entry.westLon + 360; ++turns) l -= 360;
  return l <= entry.eastLon;
}

namespace {
constexpr const char* kZoomHint = "Zoom: click or Ctrl = closer, right click or Alt = wider, Esc = done";
}  // namespace

void RunZoom(double startLat, double startLon) {
  const ToolHint hint(kZoomHint);
  const uint8_t hideChanges = settings.hideChanges;
  settings.hideChanges = 0;
  LoadMap();

  Palette rememberedPalette;
  std::memcpy(rememberedPalette, screenPalette, sizeof rememberedPalette);
  std::memcpy(screenPalette, overviewPalette, sizeof screenPalette);
  LoadPalette(screenPalette);

  if (!zoom.catalogueBuilt) {
    zoom.catalogueBuilt = 1;
    BuildMapCatalogue();
  }

  int current = 1;
  for (int k = 1; k <= zoom.catalogueCount; ++k)
    if (zoom.mapCatalogue[k].mapNumber == settings.mapNumber) current = k;

  SwitchScreen(kScreenGraphics | kScreenResetDayNight, CurrentScreenSettings());
  gd.planeMask = kAllPlanes;
  gd.drawColour = 15;
  SetCombineMode(kChooseReplace);
  SetDrawMode(kKeepMode, kKeepColour);

  double lat = startLat;
  double lon = startLon;
  WrapToMapWindow(lon);
  int16_t px, py;
  MapToScreen(lat, lon, px, py);
  int16_t prevX = px, prevY = py;
  MovePointer(px, py);

  int16_t buttons = 0;
  bool reuse = false;
  int reuseSteps = 0;  // steps repeated in a row for a point off polar screens
  do {
    if (!reuse) ReadPointer(px, py, buttons);
    reuse = false;
    if (buttons & (kButtonNext | kButtonPrevious)) {
      if (px != prevX || py != prevY) {
        ScreenToMap(px, py, lat, lon);
      }
      // No catalogue: clicks leave the map as it is.
      if (zoom.catalogueCount == 0) continue;
      for (int step = 0; step < zoom.catalogueCount; ++step) {
        current += (buttons & kButtonNext) ? 1 : -1;
        if (current > zoom.catalogueCount) current = 1;
        if (current < 1) current = zoom.catalogueCount;
        if (EntryContains(zoom.mapCatalogue[current], lat, lon)) break;
      }
      settings.mapNumber = zoom.mapCatalogue[current].mapNumber;
      HidePointer();
      LoadMap();

      if (proj.isPolar) {
        PolarToScreen(lat, lon, px, py);
        // Off this map's screen: the next pass repeats the step, but not
        // more than once round the catalogue, since the pointer (and so
        // Escape) is not read meanwhile.
        if (OffScreen(px, py) && reuseSteps < zoom.catalogueCount) reuse = true;
      } else {
        WrapToMapWindow(lon);
        px = LonToX(lon);
        py = LatToY(lat);
      }
      reuseSteps = reuse ? reuseSteps + 1 : 0;
      prevX = px;
      prevY = py;
      MovePointer(px, py);
    }
  } while (!(buttons & kButtonEnd));

  HidePointer();
  std::memcpy(screenPalette, rememberedPalette, sizeof screenPalette);
  LoadPalette(screenPalette);
  settings.hideChanges = hideChanges;
}
