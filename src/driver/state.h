// Program state: the one record of settings and run-time values that the
// subsystems share, and the small types that travel between them.
#pragma once
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/tz.h"

// Days since 31 December 1944 00:00; 1.0 is 1 January 1945 00:00:00.
// Carries no zone: clock time, universal time and zone time alike.
using DayNumber = double;

// A signed 16-bit angle, 65536 units to the turn.
using BinaryAngle = int16_t;

// A broken-down calendar instant, fields in this order.
struct DateTime {
  uint16_t second, minute, hour, day, month, year;
};

// A named time zone with one daylight period.
struct ZoneRecord {
  std::string zoneKey;       // lookup name (at most 7 characters)
  std::string standardName;  // shown outside the daylight period
  std::string daylightName;  // shown inside the daylight period
  double standardOffset;     // hours east of universal time
  double daylightOffset;     // hours east of universal time in daylight
  DayNumber daylightStart;   // first instant of the daylight period (UT)
  DayNumber daylightEnd;     // last instant of the daylight period (UT)
  std::string tzLocation;    // tz database location when the zone follows tz rules, else empty
  TzHandle tzHandle = 0;     // tzLocation's rules once looked up; 0 before, -1 when unreadable
  TzPeriod tzPeriod = {};    // the period of tzLocation found last (empty before the first)
};

constexpr size_t kParamTextMax = 80;  // characters a keyword parameter (paramText) keeps
// zoneTable holds entries 0..kMaxZones: room for every tz location of the
// shipped places (some 330) and the user's own.
constexpr int kMaxZones = 512;
constexpr int kTrigEntries = 129;

// Cuts s to at most n characters (string[n] assignment).
inline void Cut(std::string& s, size_t n) {
  if (s.size() > n) s.resize(n);
}

struct ProgramState {
  // Settings (changed by start-up and the parameter interpreter)
  uint8_t quiet;              // no beep on a screen update
  uint8_t showHelpAtStart;    // help screen before the first picture
  uint8_t legendMode;         // 0 none, 2 time, 3 sun, 4 full
  int16_t mapNumber;          // map to load, 0 = no map
  int16_t mainMapNumber;      // map restored by MAINMAP
  uint8_t gridOn, gridLabelsOn;
  double gridSpacing;         // grid spacing in degrees
  uint8_t placesOn, markersOn;
  uint8_t screenStyle;        // 0 NORM, 1 REV, 2 LIGHT, 3 DARK
  double styleReal;           // longitude offset added to the sun: 0 NORM, 180 REV
  uint8_t hideChanges, showMn;
  uint8_t ps2Bug;
  uint8_t keepVideoMemory;    // mode changes keep video memory
  uint8_t useVideoRam;        // map decoding stages in the hidden video page
  uint8_t fastMode;           // fixed-point terminator
  double sunAngleSin;         // sun altitude for sunrise and sunset
  uint8_t preciseSun;         // 1 PRECISE: the sun from the IAU routines; 0 PLAINSUN: the polynomials
  uint8_t twilightOn;         // TWILIGHT: civil, nautical and astronomical bands on NORM and REV maps
  uint8_t moonOn;             // MOON: the moon marker with its phase

  // Angle factors and fixed-point trigonometry (built by BuildTrigTables)
  double degToRad, radToDeg;
  double unitsPerDegree, degreesPerUnit, sineScale, unitsPerRadian;
  int16_t sinTable[kTrigEntries], sinDelta[kTrigEntries];
  int16_t atanTable[kTrigEntries], atanDelta[kTrigEntries];

  // Time zones
  ZoneRecord zoneTable[kMaxZones + 1];  // entry 0 is "GMT"
  int16_t zoneCount;                    // entries 1..zoneCount are defined
  ZoneRecord pcZone;                    // zone of the PC clock
  ZoneRecord displayZone;               // zone in which times are shown
  double pcZoneOffset;                  // days, offset of pcZone from UT

  // Home place and place slots
  std::string homeName;                 // at most 20 characters
  double homeLat, homeLon;              // radians
  double placeSlotLat[5], placeSlotLon[5];  // slots 1..4 used

  // Main loop and time controls
  std::string paramText;                // the parameter being applied, at most kParamTextMax characters
  uint8_t mapDrawn;                     // 1 after a full redraw
  double timeRate;                      // hours per pass
  double rateAccumulator;               // hours
  double displayOffset;                 // days
  int16_t pageState;                    // next flip's page flags: 2 (kScreenDrawPage1) or 4 (kScreenShowPage1)
  char lastKey;                         // key being handled
  uint16_t keyTailMark;                 // keyboard tail at the start of the pass

  // Values written by the display update pass
  DayNumber displayClockTime;
  DayNumber universalTime;
  DayNumber legendTime;
  std::string timeText;                 // at most 80 characters
  double sunLat, sunLon;                // degrees
  std::string sunriseText;
  double sunAzimuth, sunElevation;      // degrees
  int16_t sunX, sunY;
  double moonLat, moonLon;              // degrees, the sub-lunar point (with MOON)
  int16_t moonX, moonY;                 // screen position of the moon marker
  std::string legendText;               // at most 80 characters
};

// The program state.
extern ProgramState g;

// Sets every field of the program state to zero / empty.
void ClearProgramState();

// A key has been typed since the main loop began the current pass.
inline bool KeyArrived() { return KeyTail() != g.keyTailMark; }
