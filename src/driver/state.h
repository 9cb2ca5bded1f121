// Program state: the one record of settings and run-time values that the
// subsystems share, and the small types that travel between them.
#pragma once
#include <cstdint>
#include <string>

#include "graphics/graphics.h"
#include "platform/platform.h"
#include "platform/tz.h"
#include "time/calendar.h"

// A named time zone with one daylight period.
struct ZoneRecord {
  std::string zoneKey;       // lookup name (at most 7 characters)
  std::string standardName;  // shown outside the daylight period
  std::string daylightName;  // shown inside the daylight period
  double standardOffset;     // hours east of universal time
  double daylightOffset;     // hours east of universal time in daylight
  DayNumber daylightStart;   // first instant of the daylight period (UT)
  DayNumber daylightEnd;     // last instant of the daylight period (UT)
  std::string tzLocation;    // tz database location (as typed) when the zone follows tz rules, else empty
  TzHandle tzHandle = 0;     // tzLocation's rules once looked up; 0 before, -1 when unreadable
  TzPeriod tzPeriod = {};    // the period of tzLocation found last (empty before the first)
};

constexpr size_t kParamTextMax = 80;  // characters a keyword parameter (paramText) keeps
// zoneTable holds entries 0..kMaxZones: room for every tz location of the
// shipped places (some 330) and the user's own.
constexpr int kMaxZones = 512;

// The screen styles (screenStyle).
enum ScreenStyle : uint8_t {
  kStyleNorm = 0,   // NORM: day light, night dark
  kStyleRev = 1,    // REV: the sun's opposite point lit
  kStyleLight = 2,  // LIGHT: all lit, no terminator
  kStyleDark = 3,   // DARK: all dark, no terminator
};

// Cuts s to at most n characters (string[n] assignment).
inline void Cut(std::string& s, size_t n) {
  if (s.size() > n) s.resize(n);
}

// The settings and run-time values shared by the subsystems (one instance, g).
struct ProgramState {
  // Settings (changed by start-up and the parameter interpreter)
  uint8_t quiet;              // no beep on a screen update
  uint8_t showHelpAtStart;    // help screen before the first picture
  uint8_t legendMode;         // 0 none, 2 time, 3 sun, 4 full
  int16_t mapNumber;          // map to load, 0 = no map
  int16_t mainMapNumber;      // map restored by MAINMAP
  uint8_t gridOn;             // LINEn: the latitude/longitude grid is drawn
  uint8_t gridLabelsOn;       // SHOWLL: the grid lines carry their degrees
  double gridSpacing;         // grid spacing in degrees
  uint8_t placesOn;           // CITY: place names (and their times) are drawn
  uint8_t markersOn;          // MARK: place markers are drawn
  uint8_t screenStyle;        // 0 NORM, 1 REV, 2 LIGHT, 3 DARK
  double styleReal;           // longitude offset added to the sun: 0 NORM, 180 REV
  uint8_t hideChanges;        // HIDECH: a redraw happens behind the picture on display
  uint8_t showMn;             // SHOWMN: the map's number and title in the top right corner
  uint8_t ps2Bug;             // PS2BUG: mode changes never keep video memory
  uint8_t keepVideoMemory;    // mode changes keep video memory
  uint8_t useVideoRam;        // map decoding stages in the hidden video page
  uint8_t fastMode;           // fixed-point terminator
  uint8_t preciseSun;         // 1 PRECISE: the sun from the IAU routines; 0 PLAINSUN: the polynomials
  uint8_t twilightOn;         // TWILIGHT: civil, nautical and astronomical bands on NORM and REV maps
  uint8_t moonOn;             // MOON: the moon marker with its phase

  // Time zones
  ZoneRecord zoneTable[kMaxZones + 1];  // entry 0 is "GMT"
  int16_t zoneCount;                    // entries 1..zoneCount are defined
  ZoneRecord pcZone;                    // zone of the PC clock
  ZoneRecord displayZone;               // zone in which times are shown
  double pcZoneOffset;                  // days, offset of pcZone from UT

  // Home place and place slots
  std::string homeName;                 // at most 20 characters
  double homeLat;                       // radians, north positive
  double homeLon;                       // radians, east positive
  double placeSlotLat[5];               // degrees, slots 1..4 used: the records being read
  double placeSlotLon[5];               // degrees, slots 1..4 used

  // Main loop and time controls
  std::string paramText;                // the parameter being applied, at most kParamTextMax characters
  uint8_t mapDrawn;                     // 1 after a full redraw
  double timeRate;                      // hours the displayed time moves on per pass (F)
  double rateAccumulator;               // hours gathered from timeRate since the last set time
  double displayOffset;                 // days between the PC clock and the displayed time (T)
  int16_t pageState;                    // next flip's page flags: 2 (kScreenDrawPage1) or 4 (kScreenShowPage1)
  char lastKey;                         // key being handled
  uint16_t keyTailMark;                 // keyboard tail at the start of the pass

  // Values written by the display update pass
  DayNumber displayClockTime;           // the PC clock's time as displayed (offset and rate applied)
  DayNumber universalTime;              // displayClockTime in universal time
  DayNumber legendTime;                 // universalTime in the display zone
  std::string timeText;                 // date, time and zone name of legendTime, at most 80 characters
  double sunLat;                        // degrees, the sub-solar point's latitude
  double sunLon;                        // degrees, the sub-solar point's longitude
  std::string sunriseText;              // the home place's sunrise/sunset (or all-day) text
  double sunAzimuth;                    // degrees, the sun seen from the home place
  double sunElevation;                  // degrees above the horizon at the home place
  int16_t sunX;                         // screen x of the sun marker
  int16_t sunY;                         // screen y of the sun marker
  double moonLat;                       // degrees, the sub-lunar point's latitude (with MOON)
  double moonLon;                       // degrees, the sub-lunar point's longitude (with MOON)
  int16_t moonX;                        // screen x of the moon marker
  int16_t moonY;                        // screen y of the moon marker
  std::string legendText;               // the legend line being drawn, at most 80 characters
};

// The program state.
extern ProgramState g;

// What a screen switch takes from the settings.
inline ScreenSettings CurrentScreenSettings() {
  return {g.keepVideoMemory != 0, g.screenStyle == kStyleLight};
}

// Sets every field of the program state to zero / empty.
void ClearProgramState();

// A key has been typed since the main loop began the current pass.
inline bool KeyArrived() { return KeyTail() != g.keyTailMark; }
