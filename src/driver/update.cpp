// Display update pass: time, sun, daylight, marker, legend and place times, then the page flip.
#include "driver/update.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "config/fields.h"
#include "config/settings.h"
#include "config/zones.h"
#include "driver/exit.h"
#include "driver/legend.h"
#include "driver/moonmarker.h"
#include "driver/state.h"
#include "graphics/graphics.h"
#include "map/mapfile.h"
#include "map/projection.h"
#include "map/terminator.h"
#include "map/twilight.h"
#include "places/places.h"
#include "places/redraw.h"
#include "platform/platform.h"
#include "time/calendar.h"
#include "time/precise_sun.h"
#include "time/sun.h"
#include "time/trig.h"

namespace {

constexpr size_t kTextMax = 80;       // timeText and legendText are string[80]
constexpr int kToneHertz = 440;

// The pass builds its texts in place (assign/append) within the capacity
// that ReserveDisplayTexts gives them at start-up, so it never allocates.
constexpr size_t kTextCapacity = 256;

// The records a pass keeps of what each page shows (redraw.pageRecords):
// the place times, and the legend lines.
uint8_t TimesRecord(int page) { return static_cast<uint8_t>(1u << page); }
uint8_t LegendRecord(int page) { return static_cast<uint8_t>(4u << page); }
uint8_t PageRecords(int page) { return static_cast<uint8_t>(TimesRecord(page) | LegendRecord(page)); }

// A legend line as a page shows it. Its planes on which the text colour and
// the background have the same bit hold one colour over the line's box
// whatever the text: while the box stays and nothing else reaches it, a
// pass rewrites only the planes where they differ and the day/night plane
// (cleared and drawn over by the pass).
struct LegendLine {
  int16_t x;        // the box's left edge
  uint16_t length;  // its characters
  uint8_t font;     // the font and colour it was drawn in
  uint8_t colour;
};
// The place times of a pass and what each page shows of them. A time whose
// text is the one its page already shows, in a cell that no other time or
// the legend reaches, still has its ink and background on planes
// 0-2 (nothing else in a pass writes them there): the pass rewrites only its
// day/night plane, which the pass cleared and drew over. The record of a
// page holds from the first full pass after a full redraw until the next
// one (or a page copy onto it); a pass draws every time in full when the
// record does not hold or a cell has changed its width.
constexpr size_t kKeptTimeText = 32;  // characters of a time that a record keeps
struct PlaceTime {
  uint16_t length;            // characters of the time's text
  char text[kKeptTimeText];   // its first kKeptTimeText characters
};
struct PageTimes {
  PlaceTime shown[kMaxPlaces + 1];  // the text each place's time shows on the page
  bool alone[kMaxPlaces + 1];       // its cell meets no other time's cell and not the legend
  bool aloneKnown;                  // alone holds for the cells of shown
};

// What the display pass keeps from pass to pass (ResetDisplayPass empties it).
struct DisplayPassState {
  char placeTimeText[kTextCapacity];    // "hh:mm" and a zone name, rebuilt for each place
  LegendLine legendShown[2][2];         // by page, then lower and upper line
  PageTimes pageTimes[2];               // what each page shows of the place times
  PlaceTime passTimes[kMaxPlaces + 1];  // the texts of this pass, by place
};
DisplayPassState pass;

// Some place time reaches into the rows of the legend from top on.
bool TimesReachRow(int top) {
  if (!settings.placesOn || !places.placeTimesOn) return false;
  for (int i = 1; i <= places.placeCount; ++i) {
    const PlaceRecord& place = places.placeTable[i];
    if (place.timeCode > -100 && place.labelY + FontHeight(place.labelFont) - 1 >= top) return true;
  }
  return false;
}

// legendText centred on the screen at row y, the line-th line of the legend
// (0 lower, 1 upper); kept says that the page's record of it holds.
void DrawLegendLine(int16_t y, int line, bool kept) {
  Cut(g.legendText, kTextMax);
  const double width = gd.maxX - 8.0 * static_cast<double>(g.legendText.size());
  const int16_t x = static_cast<int16_t>(std::nearbyint(width / 2));
  LegendLine& shown = pass.legendShown[gd.drawPage][line];
  const LegendLine now = {x, static_cast<uint16_t>(g.legendText.size()), gd.fontIndex, gd.drawColour};
  const bool sameBox = kept && shown.x == now.x && shown.length == now.length && shown.font == now.font &&
                       shown.colour == now.colour;
  gd.planeMask = sameBox ? static_cast<uint8_t>(((gd.drawColour ^ gd.textBackground) | kDayNightPlane) & kAllPlanes)
                         : kAllPlanes;
  DrawText(x, y, g.legendText);
  shown = now;
}

void DrawLegend() {
  const int top = LegendTop(settings.legendMode);
  if (top == 0) return;
  gd.planeMask = kAllPlanes;
  gd.textBackground = 4;
  gd.drawColour = 12;
  SetCombineMode(kChooseReplace);
  SetDrawMode(kKeepMode, kKeepColour);
  const uint8_t record = LegendRecord(gd.drawPage);
  const bool kept = (redraw.pageRecords & record) != 0 && !TimesReachRow(top);
  // The lower line, then with FULL the upper one.
  for (int line = 0; line < LegendLineCount(); ++line) {
    BuildLegendText(line);
    DrawLegendLine(line == 0 ? kLegendLowerY : kLegendUpperY, line, kept);
  }
  gd.planeMask = kAllPlanes;
  redraw.pageRecords |= record;
}

bool SameText(const PlaceTime& a, const PlaceTime& b) {
  return a.length == b.length && a.length <= kKeptTimeText && std::memcmp(a.text, b.text, a.length) == 0;
}

// The rows and columns a place's time covers, the last ones included.
struct Cell {
  int left, top, right, bottom;
};
Cell TimeCell(const PlaceRecord& place, const PlaceTime& time) {
  const int width = 8 * std::min<int>(time.length, kTextCapacity - 1);
  return {place.labelX, place.labelY, place.labelX + width - 1, place.labelY + FontHeight(place.labelFont) - 1};
}

// Whether each time's cell of page's record is alone: above the legend and
// apart from every other time's cell.
void FindLoneTimes(PageTimes& page) {
  const int legendTop = LegendTop(settings.legendMode);
  const bool legend = legendTop != 0;
  for (int i = 1; i <= places.placeCount; ++i) {
    const PlaceRecord& place = places.placeTable[i];
    if (place.timeCode <= -100) continue;
    const Cell a = TimeCell(place, page.shown[i]);
    bool alone = !legend || a.bottom < legendTop;
    for (int j = 1; alone && j <= places.placeCount; ++j) {
      if (j == i || places.placeTable[j].timeCode <= -100) continue;
      const Cell b = TimeCell(places.placeTable[j], page.shown[j]);
      alone = a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top;
    }
    page.alone[i] = alone;
  }
  page.aloneKnown = true;
}

// The time text of a place, "hh:mm", then for a named zone a blank and the
// zone's name, into pass.placeTimeText and (its first characters) time.
void PlaceTimeText(const PlaceRecord& place, PlaceTime& time) {
  const size_t length = PlaceTimeText(place, pass.placeTimeText, kTextCapacity);
  time.length = static_cast<uint16_t>(length);
  std::memcpy(time.text, pass.placeTimeText, std::min(length, kKeptTimeText));
}

// Local times at the places that show one. False when a key arrived, with
// the drawing state put back and the tone stopped.
bool DrawPlaceTimes() {
  gd.planeMask = kAllPlanes;
  gd.textBackground = 4;
  const uint8_t savedFont = gd.fontIndex;
  const uint8_t savedColour = gd.drawColour;
  SetCombineMode(kChooseReplace);
  SetDrawMode(kKeepMode, kKeepColour);

  const uint8_t pageBit = TimesRecord(gd.drawPage);
  PageTimes& page = pass.pageTimes[gd.drawPage];
  bool incremental = (redraw.pageRecords & pageBit) != 0;
  for (int i = 1; i <= places.placeCount; ++i) {
    if (places.placeTable[i].timeCode <= -100) continue;
    PlaceTimeText(places.placeTable[i], pass.passTimes[i]);
    if (pass.passTimes[i].length != page.shown[i].length) incremental = false;
  }
  if (incremental && !page.aloneKnown) FindLoneTimes(page);
  if (!incremental) {
    redraw.pageRecords &= static_cast<uint8_t>(~pageBit);
    page.aloneKnown = false;
  }

  for (int i = 1; i <= places.placeCount; ++i) {
    const PlaceRecord& place = places.placeTable[i];
    if (place.timeCode <= -100) continue;
    gd.fontIndex = place.labelFont;
    gd.drawColour = place.labelColour;
    const bool shown = incremental && page.alone[i] && SameText(pass.passTimes[i], page.shown[i]);
    gd.planeMask = shown ? kDayNightPlane : kAllPlanes;
    const PlaceTime& time = pass.passTimes[i];
    if (time.length <= kKeptTimeText) {
      DrawText(place.labelX, place.labelY, time.text, time.length);
    } else {  // too long to keep: built again in full
      PlaceTimeText(place, pass.passTimes[i]);
      DrawText(place.labelX, place.labelY, pass.placeTimeText, time.length);
    }
    page.shown[i] = pass.passTimes[i];
    if (KeyArrived()) {
      gd.fontIndex = savedFont;
      gd.drawColour = savedColour;
      // The next pass on this page resets the day/night plane alone.
      gd.planeMask = kDayNightPlane;
      if (!settings.quiet) StopTone();
      return false;
    }
  }
  gd.planeMask = kAllPlanes;
  gd.fontIndex = savedFont;
  gd.drawColour = savedColour;
  redraw.pageRecords |= pageBit;
  return true;
}

// t limited to the universal times the display keeps to (a time that is no
// number counts as before the first).
DayNumber InShownTimes(DayNumber t) {
  if (t > kLastShownTime) return kLastShownTime;
  return t >= kFirstShownTime ? t : kFirstShownTime;
}

// A pass whose time would leave the calendar stops at its edge: the shift
// and the rate steps so far become one display offset that puts the clock
// reading on the edge, and the rate becomes 0.
void StopAtCalendarEdge(DayNumber clock) {
  g.universalTime = InShownTimes(g.universalTime);
  g.displayClockTime = g.universalTime + zones.pcZoneOffset;
  g.displayOffset = g.displayClockTime - clock;
  g.rateAccumulator = 0;
  g.timeRate = 0;
}

void ComputeAzimuthElevation() {
  const double h = places.homeLon - g.sunLon * kDegToRad;
  const double d = g.sunLat * kDegToRad;
  const double p = places.homeLat;
  const double a = std::cos(h) * std::cos(d);
  const double b = std::sin(h) * std::cos(d);
  const double c = std::sin(d);
  g.sunAzimuth = ArcTan2Positive(-b, std::cos(p) * c - std::sin(p) * a) * kRadToDeg;
  const double s = std::sin(p) * c + std::cos(p) * a;
  // Rounding can put s a hair beyond 1 with the sun overhead.
  g.sunElevation = ArcTan2Positive(s, std::sqrt(std::fmax(0.0, 1 - s * s))) * kRadToDeg;
  if (g.sunElevation > 180) g.sunElevation -= 360;
}

void PlaceSunMarker() { MarkerScreenPoint(g.sunLat, g.sunLon, g.sunX, g.sunY); }

void DrawSunMarker() {
  const int16_t x = g.sunX, y = g.sunY;
  DrawLine(x, static_cast<int16_t>(y - 6), x, static_cast<int16_t>(y + 6));
  DrawLine(static_cast<int16_t>(x - 9), y, static_cast<int16_t>(x + 9), y);
  DrawEllipse(x, y, 9, 6);
  DrawEllipse(x, y, 6, 4);
}

}  // namespace

void ResetDisplayPass() { pass = DisplayPassState{}; }

void FullRedraw() {
  if (!RedrawAll()) return;
  g.mapDrawn = 1;
  g.pageState = kPageStateAfterRedraw;
}

bool PictureWaitsForClock() {
  // A map with colours of its own keeps its plane 3, so the XOR sun marker
  // is never wiped and alternates pass by pass: that picture blinks.
  return g.timeRate == 0 && settings.quiet && !(gd.fullColourMap && TerminatorStyle());
}

void ReserveDisplayTexts() {
  for (std::string* text : {&g.timeText, &g.sunriseText, &g.legendText}) text->reserve(kTextCapacity);
}

void UpdateDisplay() {
  const bool terminatorStyle = TerminatorStyle();

  // Up to the legend a pass draws on the planes in force, normally the
  // day/night plane alone; on others it spoils the records of the page.
  if (gd.planeMask != kDayNightPlane) redraw.pageRecords &= static_cast<uint8_t>(~PageRecords(gd.drawPage));

  // Day/night plane: all lit for LIGHT, else all dark.
  ResetDayNightPlane(settings.screenStyle == kStyleLight);

  // Clock time, universal time (kept in the calendar), legend time.
  const DayNumber clock = ClockDayNumber();
  g.displayClockTime = (clock + g.displayOffset) + g.rateAccumulator / 24;
  // The PC zone's offset is looked up at the universal time that the offset
  // of the previous pass gives. The first pass after a full redraw (start-up,
  // a new PC zone, a typed time) has no such offset yet: it takes one more
  // step, so it already shows what a second pass would.
  if (g.pageState == kPageStateAfterRedraw)
    zones.pcZoneOffset = ZoneOffset(zones.pcZone, InShownTimes(g.displayClockTime - zones.pcZoneOffset));
  zones.pcZoneOffset = ZoneOffset(zones.pcZone, InShownTimes(g.displayClockTime - zones.pcZoneOffset));
  g.universalTime = g.displayClockTime - zones.pcZoneOffset;
  if (InShownTimes(g.universalTime) != g.universalTime) StopAtCalendarEdge(clock);
  g.legendTime = ZoneOffset(zones.displayZone, g.universalTime) + g.universalTime;
  char dateTime[kDateTimeLength];
  FormatDateTimeInto(g.legendTime, dateTime);
  g.timeText.assign(dateTime, kDateTimeLength).append(" ").append(ZoneName(zones.displayZone, g.universalTime));
  Cut(g.timeText, kTextMax);

  // The sun and daylight.
  if (settings.preciseSun)
    PreciseSunPosition(g.universalTime, g.sunLat, g.sunLon);
  else
    SunPosition(g.universalTime, g.sunLat, g.sunLon);
  if (terminatorStyle) {
    // A map with colours of its own keeps its day/night plane from pass to
    // pass, where bands would build up: it shows the plain terminator.
    const bool twilight = settings.twilightOn && !gd.fullColourMap;
    const bool reversed = ReversedMap();
    if (proj.isPolar)
      twilight ? DrawTwilightPolar(g.sunLat, g.sunLon, reversed, sunState.sunAngleSin)
               : DrawDaylightPolar(g.sunLat, g.sunLon, reversed);
    else
      twilight ? DrawTwilightRectangular(g.sunLat, g.sunLon, reversed, sunState.sunAngleSin)
               : DrawDaylightRectangular(g.sunLat, g.sunLon, reversed, settings.fastMode != 0);
  }

  // The frame.
  if (mapFile.frameOn) DrawScreenFrame();

  // Sunrise and sunset, azimuth and elevation, marker position.
  if (settings.preciseSun)
    PreciseSunriseSunsetText(g.legendTime, g.universalTime, places.homeLat, places.homeLon, g.sunriseText);
  else
    SunriseSunsetText(g.legendTime - std::trunc(g.legendTime), g.sunLat, g.sunLon, places.homeLat,
                      places.homeLon, g.sunriseText);
  ComputeAzimuthElevation();
  PlaceSunMarker();

  // Sun marker, and the moon's beside it, in XOR.
  gd.drawColour = 15;
  gd.textBackground = kNoBackground;
  SetCombineMode(kChooseXor);
  if (terminatorStyle) {
    const bool moon = settings.moonOn != 0;
    if (moon) PrepareMoonMarker();
    DrawSunMarker();
    if (moon) DrawMoonMarker();
  }

  // A key ends the pass unshown; else the tone starts.
  if (KeyArrived()) return;
  if (!settings.quiet) StartTone(kToneHertz);

  // Legend and place times.
  DrawLegend();
  if (settings.placesOn && places.placeTimesOn && !DrawPlaceTimes()) return;

  // Tone off, pending page copy, page flip.
  SetCombineMode(kChooseReplace);
  if (!settings.quiet) StopTone();
  if (redraw.pageCopyPending) {
    redraw.pageCopyPending = 0;
    CopyPage(0, 1, kAllPlanes);
    redraw.pageRecords &= static_cast<uint8_t>(~PageRecords(1));  // page 1 now shows page 0's picture
  }
  const bool waitsForClock = PictureWaitsForClock();
  if (!waitsForClock) WaitForFrameSlot();
  // Show the page just drawn, draw on the other.
  SwitchScreen(kScreenGraphics + g.pageState, CurrentScreenSettings());
  g.pageState = NextPageState(g.pageState);
  if (DisplayPassCompleted()) {  // a headless run has reached its end
    if (TakeTimeLapseFrame()) return;  // ... unless a time-lapse has pictures to go
    if (TakeBackgroundPicture()) return;  // ... or a background run the next deadline
    ExitProgram();
  }
  if (waitsForClock) WaitForClockTick();
}
