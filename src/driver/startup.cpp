// Start-up sequence: from a cleared state to just before the main loop.
#include "driver/startup.h"

#include <string>
#include <vector>

#include "config/configfile.h"
#include "config/help.h"
#include "config/params.h"
#include "config/settings.h"
#include "config/zones.h"
#include "driver/entry.h"
#include "driver/exit.h"
#include "driver/state.h"
#include "driver/update.h"
#include "graphics/graphics.h"
#include "map/mapfile.h"
#include "map/projection.h"
#include "map/terminator.h"
#include "map/twilight.h"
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
  ClearSettings();
  ClearZones();
  keyTailMark = 0;
  ResetTerminator();
  ResetTwilight();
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
  if (settings.mapNumber > 0) std::snprintf(out, capacity, "Dayglobe - Map %d", int(settings.mapNumber));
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
  settings.useVideoRam = 0;                            // 8
  settings.fastMode = CoprocessorType() == 0 ? 1 : 0;
  BuildTrigTables();                            // 9

  settings.quiet = 1;                                  // 10
  settings.showHelpAtStart = 1;
  settings.legendMode = 4;
  settings.mapNumber = 1;
  settings.mainMapNumber = 1;
  settings.gridOn = 0;
  settings.gridLabelsOn = 0;
  settings.placesOn = 0;
  settings.markersOn = 0;
  settings.screenStyle = 0;
  settings.hideChanges = 0;
  settings.showMn = 0;
  settings.styleReal = 0.0;
  places.homeLat = 0;
  places.homeLon = 0;
  for (int i = 0; i <= kPlaceSlots; ++i) places.placeSlotLat[i] = places.placeSlotLon[i] = 0;

  ZoneRecord& gmt = zones.zoneTable[0];             // 11
  gmt = ZoneRecord{"GMT", "GMT", "GMT", 0, 0, 0, 0, ""};
  zones.pcZone = gmt;
  zones.displayZone = gmt;
  zones.pcZoneOffset = 0;

  InterpretParameter("map1");                   // 12
  ReadConfigurationFile();                      // 13
  for (const std::string& argument : arguments) {  // 14
    InterpretParameter(argument);
  }
  if (settings.showHelpAtStart) ShowHelpScreen(true);  // 15

  g.mapDrawn = 0;                               // 16
  g.timeRate = 0;

  SetGraphicsMode(settings.keepVideoMemory != 0);      // 17
  SwitchScreen(kScreenGraphics | kScreenDrawPage1, CurrentScreenSettings());
  SwitchScreen(kScreenGraphics, CurrentScreenSettings());
  LoadPalette(kStartupPalette);
  gd.pagesRecorded = true;
  SetCombineMode(kChooseReplace);

  g.pageState = kPageStateAtStart;                              // 18
  g.lastKey = ' ';
  g.displayOffset = 0;
  g.rateAccumulator = 0;
}
