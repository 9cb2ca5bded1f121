// Program settings: what start-up and the keyword parameters set, read by the
// map, the places and the driver; the named values of the modes they hold.
#pragma once
#include <cstdint>
#include <iterator>

#include "graphics/graphics.h"

// The screen styles (screenStyle).
enum ScreenStyle : uint8_t {
  kStyleNorm = 0,   // NORM: day lit, night dark
  kStyleRev = 1,    // REV: the map turned upside down and round (styleReal 180)
  kStyleLight = 2,  // LIGHT: all lit, no terminator
  kStyleDark = 3,   // DARK: all dark, no terminator
};

// The legend styles (legendMode); 1 is no style.
enum LegendMode : uint8_t {
  kLegendNone = 0,  // NONE: no legend
  kLegendTime = 2,  // TIME: the date and time line
  kLegendSun = 3,   // SUN: home place, sunrise/sunset and the time on one line
  kLegendFull = 4,  // FULL: the sun's position and the time, and the home line above
};

// The legend's rows.
constexpr int16_t kLegendLowerY = 335;  // the only line of TIME and SUN, the first of FULL
constexpr int16_t kLegendUpperY = 321;  // the second line of FULL
constexpr int16_t kLegendTop[] = {0, 0, kLegendLowerY, kLegendLowerY, kLegendUpperY};  // by legend mode

// The top row of the legend under legendMode; 0 when there is none.
inline int16_t LegendTop(uint8_t legendMode) {
  return legendMode < std::size(kLegendTop) ? kLegendTop[legendMode] : 0;
}

// The settings (one instance, settings); everything starts at zero, start-up
// gives the defaults.
struct ProgramSettings {
  uint8_t quiet;              // no beep on a screen update
  uint8_t showHelpAtStart;    // help screen before the first picture
  uint8_t legendMode;         // a LegendMode
  int16_t mapNumber;          // map to load, 0 = no map
  int16_t mainMapNumber;      // map restored by MAINMAP
  uint8_t gridOn;             // LINEn: the latitude/longitude grid is drawn
  uint8_t gridLabelsOn;       // SHOWLL: the grid lines carry their degrees
  double gridSpacing;         // grid spacing in degrees
  uint8_t placesOn;           // CITY: place names (and their times) are drawn
  uint8_t markersOn;          // MARK: place markers are drawn
  uint8_t screenStyle;        // a ScreenStyle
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
};

// The settings.
extern ProgramSettings settings;

// Every setting back to zero (start-up then gives the defaults).
void ClearSettings();

// The map is drawn reversed (REV): the sun's opposite point lit.
inline bool ReversedMap() { return settings.screenStyle == kStyleRev; }

// NORM and REV draw day and night (and the markers); LIGHT and DARK do not.
inline bool TerminatorStyle() {
  return settings.screenStyle == kStyleNorm || settings.screenStyle == kStyleRev;
}

// What a screen switch takes from the settings.
inline ScreenSettings CurrentScreenSettings() {
  return {settings.keepVideoMemory != 0, settings.screenStyle == kStyleLight};
}
