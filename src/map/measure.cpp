// Distance measurement: three points, their markers, and the readout band of
// positions and great-circle distances in km and miles.
#include "map/measure.h"

#include <algorithm>
#include <cmath>

#include "config/colours.h"
#include "config/settings.h"
#include "graphics/graphics.h"
#include "graphics/pointer.h"
#include "map/projection.h"
#include "platform/platform.h"
#include "time/trig.h"

namespace {

constexpr int kPositionRow = 335;  // readouts of the points' positions
constexpr int kDistanceRow = 321;  // readouts of the pairs' distances
constexpr int kBandColour = 12;
constexpr int kRestTicks = 3;      // readouts wait until the pointer rested longer

// Point k's readout colour: 11, 13, 15.
int PointColour(int k) { return 2 * k + 9; }

// The pairs in readout order, with the x of their texts.
struct Pair {
  // Point numbers 1 to 3, with i below j. The pair's text is drawn in i's colour; only the digit
  // of j gets j's own.
  int i, j;
};
constexpr Pair kPairs[3] = {{1, 2}, {1, 3}, {2, 3}};

// Columns start at x 12, 222 and 432. A pair's text takes 15 + 10 glyphs of 8 pixels, 200 in all,
// so it ends before the next column.
int ColumnOf(int k) { return 12 + 210 * (k - 1); }

void WriteText(int x, int y, int colour, const std::string& text) {
  gd.drawColour = static_cast<uint8_t>(colour);
  SetDrawMode(kKeepMode, kKeepColour);
  DrawText(static_cast<int16_t>(x), static_cast<int16_t>(y), text);
}

}  // namespace

// q is the squared half chord, the squared sine of half the angle, so the two roots are that half
// angle's sine and cosine. From (0, 0) to (0, 90) dx is 1 and dy is -1, which gives q = 0.5, an
// angle of pi/2 and 9999.7 km.
double CentralAngle(double lat1, double lon1, double lat2, double lon2) {
  const double p1 = lat1 * kDegToRad, l1 = lon1 * kDegToRad;
  const double p2 = lat2 * kDegToRad, l2 = lon2 * kDegToRad;
  const double dz = std::sin(p1) - std::sin(p2);
  const double dx = std::cos(p1) * std::cos(l1) - std::cos(p2) * std::cos(l2);
  const double dy = std::cos(p1) * std::sin(l1) - std::cos(p2) * std::sin(l2);
  // Rounding may take q of nearly antipodal points a unit past 1.
  const double q = std::min((dz * dz + dx * dx + dy * dy) / 4, 1.0);
  return 2 * ArcTan2Positive(std::sqrt(q), std::sqrt(1 - q));
}

// The n only holds the place of the second point's digit, which RunMeasure draws over it in that
// point's colour.
std::string PairKmText(int i, double theta) {
  return std::to_string(i) + "-n:" + FormatReal(kEarthRadiusKm * theta, 7, 1) + " km/";
}

std::string PairMilesText(double theta) { return FormatReal(kEarthRadiusMiles * theta, 7, 1) + " mi"; }

namespace {
constexpr const char* kMeasureHint =
    "Distance: click or Ctrl = point 1, right click or Alt = point 2, Esc = done";
}  // namespace

// Page 1 keeps the picture while the tool draws, and the last step copies it back. The slot arrays
// are read at 1 to 3, so they need four elements.
void RunMeasure(const double slotLat[], const double slotLon[]) {
  const ToolHint hint(kMeasureHint);
  if (gd.shownPage == 0) CopyPage(0, 1, kAllPlanes);
  SwitchScreen(kScreenGraphics | kScreenResetDayNight, CurrentScreenSettings());
  gd.planeMask = kAllPlanes;
  gd.textBackground = kBandColour;
  gd.drawColour = 15;
  SetCombineMode(kChooseReplace);
  SetDrawMode(kKeepMode, kKeepColour);
  LoadPalette(overviewPalette);

  gd.drawColour = kBandColour;
  SetDrawMode(kKeepMode, kKeepColour);
  for (int y = kDistanceRow; y <= gd.maxY - 2; ++y)
    DrawSpan(1, static_cast<int16_t>(y), static_cast<int16_t>(gd.maxX - 1));

  double lat[4], lon[4];
  bool changed[4];
  for (int k = 1; k <= 3; ++k) {
    lat[k] = slotLat[k];
    lon[k] = slotLon[k];
    changed[k] = true;
  }
  int16_t px, py;
  MapToScreen(lat[3], lon[3], px, py);
  // Indexed by point number, with entry 0 unused; point 3 is the pointer and has no marker.
  int16_t markerX[3], markerY[3];
  uint8_t markerSave[3][kMarkerBytes];
  for (int k = 1; k <= 2; ++k) MapToScreen(lat[k], lon[k], markerX[k], markerY[k]);
  DrawMarker(markerSave[1], markerX[1], markerY[1], PointColour(1));
  DrawMarker(markerSave[2], markerX[2], markerY[2], PointColour(2));
  MovePointer(px, py);
  uint8_t lastTick = TickCount();
  int16_t restX = px, restY = py;
  int restTime = 0;

  int16_t buttons = 0;
  do {
    ReadPointer(px, py, buttons);

    for (int k = 1; k <= 3; ++k) {
      // Bit 4 is forced on, so point 3 follows the pointer on every pass, while points 1 and 2
      // need bits 1 and 2.
      if (!((buttons | 4) & (1 << (k - 1)))) continue;
      ScreenToMap(px, py, lat[k], lon[k]);
      changed[k] = true;
      if (k == 3) continue;
      HidePointer();
      // Marker 2 was drawn last, so its saved background may contain part of marker 1. It has to
      // come off first, or overlapping markers would leave remnants.
      RestoreMarker(markerSave[2], markerX[2], markerY[2]);
      RestoreMarker(markerSave[1], markerX[1], markerY[1]);
      markerX[k] = px;
      markerY[k] = py;
      DrawMarker(markerSave[1], markerX[1], markerY[1], PointColour(1));
      DrawMarker(markerSave[2], markerX[2], markerY[2], PointColour(2));
      MovePointer(px, py);
    }

    // The byte difference masked to seven bits survives a wrap of the counter: from 254 to 1 it
    // gives 3.
    const uint8_t tick = TickCount();
    if (px == restX && py == restY)
      restTime += static_cast<uint8_t>(tick - lastTick) & 127;
    else
      restTime = 0;
    lastTick = tick;

    // Changes made while the pointer moves stay flagged until it rests, so no readout is lost.
    if (restTime > kRestTicks) {
      for (int k = 1; k <= 3; ++k) {
        if (!changed[k]) continue;
        const int x = ColumnOf(k);
        WriteText(x, kPositionRow, PointColour(k), std::to_string(k) + ": ");
        WriteText(x + 24, kPositionRow, PointColour(k), FormatDegMinSec(lat[k], "NS"));
        WriteText(x + 112, kPositionRow, PointColour(k), FormatDegMinSec(lon[k], "EW"));
      }
      for (const Pair& pair : kPairs) {
        if (!changed[pair.i] && !changed[pair.j]) continue;
        const double theta = CentralAngle(lat[pair.i], lon[pair.i], lat[pair.j], lon[pair.j]);
        // The sum of the point numbers picks the column: pair 1-2 gives 1, 1-3 gives 2 and 2-3
        // gives 3.
        const int x0 = ColumnOf(pair.i + pair.j - 2);
        const std::string km = PairKmText(pair.i, theta);
        WriteText(x0, kDistanceRow, PointColour(pair.i), km);
        WriteText(x0 + 8 * static_cast<int>(km.size()), kDistanceRow, PointColour(pair.i),
                  PairMilesText(theta));
        // 16 pixels is two glyphs, the position of the n in the text just drawn.
        WriteText(x0 + 16, kDistanceRow, PointColour(pair.j), std::to_string(pair.j));
      }
      gd.drawColour = 15;
      SetDrawMode(kKeepMode, kKeepColour);
      changed[1] = changed[2] = changed[3] = false;
    }
    restX = px;
    restY = py;
  } while (!(buttons & 4));

  HidePointer();
  RestoreMarker(markerSave[2], markerX[2], markerY[2]);
  RestoreMarker(markerSave[1], markerX[1], markerY[1]);

  // The tool leaves screenPalette unchanged, so loading it brings the earlier colours back.
  LoadPalette(screenPalette);
  CopyPage(1, 0, kAllPlanes);
}
