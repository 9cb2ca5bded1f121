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
#include "time/precise_sun.h"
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
  ResetPreciseSun();
  ResetDisplayPass();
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
  // The graphics unit, a cleared state and the exit handler armed.
  InitGraphicsUnit();
  InstallTitleHook(WriteTitle);
  ClearModuleState();
  ReserveDisplayTexts();
  SetGraphicsDefaults();
  ConsoleSetAttribute(kConsoleAttribute);
  driver.exitHandlerArmed = true;
  gd.pagesRecorded = false;

  // The computation choices and the tables.
  settings.useVideoRam = 0;
  settings.fastMode = CoprocessorType() == 0 ? 1 : 0;
  BuildTrigTables();

  // The default settings and home place.
  settings.quiet = 1;
  settings.showHelpAtStart = 1;
  settings.legendMode = kLegendFull;
  settings.mapNumber = 1;
  settings.mainMapNumber = 1;
  settings.gridOn = 0;
  settings.gridLabelsOn = 0;
  settings.placesOn = 0;
  settings.markersOn = 0;
  settings.screenStyle = kStyleNorm;
  settings.hideChanges = 0;
  settings.showMn = 0;
  settings.styleReal = 0.0;
  places.homeLat = 0;
  places.homeLon = 0;
  for (int i = 0; i <= kPlaceSlots; ++i) places.placeSlotLat[i] = places.placeSlotLon[i] = 0;

  // Zone entry 0, GMT, which the PC and the display zone start as.
  ZoneRecord& gmt = zones.zoneTable[0];
  gmt = ZoneRecord{"GMT", "GMT", "GMT", 0, 0, 0, 0, ""};
  zones.pcZone = gmt;
  zones.displayZone = gmt;
  zones.pcZoneOffset = 0;

  // The parameters, later ones winning: the built-in map, the configuration
  // file, the command line.
  InterpretParameter("map1");
  ReadConfigurationFile();
  for (const std::string& argument : arguments) {
    if (!IsKeywordParameter(argument)) ReportIgnoredParameter(argument, "on the command line");
    InterpretParameter(argument);
  }

  // The start-up help, then a full redraw asked for, at real time.
  if (settings.showHelpAtStart) ShowHelpScreen(true);
  g.mapDrawn = 0;
  g.timeRate = 0;

  // Graphics: drawing on page 0 with page 0 shown, the start-up palette.
  SetGraphicsMode(settings.keepVideoMemory != 0);
  SwitchScreen(kScreenGraphics | kScreenDrawPage1, CurrentScreenSettings());
  SwitchScreen(kScreenGraphics, CurrentScreenSettings());
  LoadPalette(kStartupPalette);
  gd.pagesRecorded = true;
  SetCombineMode(kChooseReplace);

  // The main loop's start: page flips, no key, no time shift.
  g.pageState = kPageStateAtStart;
  g.lastKey = ' ';
  g.displayOffset = 0;
  g.rateAccumulator = 0;
}
