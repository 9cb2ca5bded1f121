// Start-up sequence: from a cleared state to just before the main loop.
#include "driver/startup.h"

#include <string>
#include <vector>

#include "config/configfile.h"
#include "config/help.h"
#include "config/params.h"
#include "driver/entry.h"
#include "driver/exit.h"
#include "driver/state.h"
#include "driver/update.h"
#include "graphics/graphics.h"
#include "map/mapfile.h"
#include "map/projection.h"
#include "map/zoom.h"
#include "places/places.h"
#include "places/redraw.h"
#include "platform/platform.h"
#include "time/sun.h"
#include "time/trig.h"

namespace {

// Every module's state back to its start, so that one process can run the
// program several times (tests do).
void ClearModuleState() {
  ClearProgramState();
  driver.exitHandlerArmed = false;
  ResetEntry();
  ResetMapFileState();
  proj = MapProjection{};
  ClearPlaces();
  redraw = RedrawState{};
  sunState = SunState{};
  zoom = ZoomState{};
}

}  // namespace

namespace {

// The frontends' title: the program and the map on show.
void WriteTitle(char* out, size_t capacity) {
  if (g.mapNumber > 0) std::snprintf(out, capacity, "Dayglobe - Map %d", int(g.mapNumber));
  else std::snprintf(out, capacity, "Dayglobe");
}

}  // namespace

void StartUp(const std::vector<std::string>& arguments) {
  InitGraphicsUnit();                           // 1
  InstallTitleHook(WriteTitle);
  ClearModuleState();                           // 2
  ReserveDisplayTexts();
  SetGraphicsDefaults();                        // 3
  ConsoleSetAttribute(kConsoleAttribute);       // 4
  driver.exitHandlerArmed = true;               // 5
  gd.pagesRecorded = false;                     // 6
  g.useVideoRam = 0;                            // 8
  g.fastMode = CoprocessorType() == 0 ? 1 : 0;
  BuildTrigTables();                            // 9

  g.quiet = 1;                                  // 10
  g.showHelpAtStart = 1;
  g.legendMode = 4;
  g.mapNumber = 1;
  g.mainMapNumber = 1;
  g.gridOn = 0;
  g.gridLabelsOn = 0;
  g.placesOn = 0;
  g.markersOn = 0;
  g.screenStyle = 0;
  g.hideChanges = 0;
  g.showMn = 0;
  g.styleReal = 0.0;
  g.homeLat = 0;
  g.homeLon = 0;
  for (int i = 0; i <= kPlaceSlots; ++i) g.placeSlotLat[i] = g.placeSlotLon[i] = 0;

  ZoneRecord& gmt = g.zoneTable[0];             // 11
  gmt = ZoneRecord{"GMT", "GMT", "GMT", 0, 0, 0, 0, ""};
  g.pcZone = gmt;
  g.displayZone = gmt;
  g.pcZoneOffset = 0;

  g.paramText = "map1";                         // 12
  InterpretParameter();
  ReadConfigurationFile();                      // 13
  for (const std::string& argument : arguments) {  // 14
    g.paramText = argument;
    Cut(g.paramText, kParamTextMax);
    InterpretParameter();
  }
  if (g.showHelpAtStart) ShowHelpScreen(true);  // 15

  g.mapDrawn = 0;                               // 16
  g.timeRate = 0;

  SetGraphicsMode(g.keepVideoMemory != 0);      // 17
  SwitchScreen(kScreenGraphics | kScreenDrawPage1, CurrentScreenSettings());
  SwitchScreen(kScreenGraphics, CurrentScreenSettings());
  LoadPalette(kStartupPalette);
  gd.pagesRecorded = true;
  SetCombineMode(kChooseReplace);

  g.pageState = 4;                              // 18
  g.lastKey = ' ';
  g.displayOffset = 0;
  g.rateAccumulator = 0;
}
