// Program state: the driver's run-time values (the main loop's, the time
// controls' and the display pass's), one record g; the page flip's states.
#pragma once
#include <cstdint>
#include <string>

#include "graphics/graphics.h"
#include "time/calendar.h"

// The page flags of the next flip (pageState): which page to show; drawing
// goes on on the other.
constexpr int16_t kPageStateShowPage0 = kScreenDrawPage1;  // show page 0, draw on page 1
constexpr int16_t kPageStateShowPage1 = kScreenShowPage1;  // show page 1, draw on page 0
constexpr int16_t kPageStateAfterRedraw = kPageStateShowPage0;  // a full redraw drew on page 0
constexpr int16_t kPageStateAtStart = kPageStateShowPage1;

// The flip that follows the flip pageState.
inline int16_t NextPageState(int16_t pageState) {
  return pageState == kPageStateShowPage0 ? kPageStateShowPage1 : kPageStateShowPage0;
}

// The driver's run-time values (one instance, g); the settings, zones and
// places live with their own layers.
struct ProgramState {
  // Main loop and time controls
  uint8_t mapDrawn;                     // 1 after a full redraw
  double timeRate;                      // hours the displayed time moves on per pass (F)
  double rateAccumulator;               // hours gathered from timeRate since the last set time
  double displayOffset;                 // days between the PC clock and the displayed time (T)
  int16_t pageState;                    // next flip's page flags: kPageStateShowPage0 or kPageStateShowPage1
  char lastKey;                         // key being handled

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

// Sets every field of the program state to zero / empty.
void ClearProgramState();
