// Start-up sequence, orderly end, abnormal-end report and the in-process program entry.
#include "driver/startup.h"

#include <cstdio>
#include <vector>

#include "config/configfile.h"
#include "config/help.h"
#include "config/params.h"
#include "driver/entry.h"
#include "driver/mainloop.h"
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

DriverState driver;

const RunErrorEntry runErrorTable[] = {
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write protected"},
    {151, "Unknown unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
};
const int runErrorCount = sizeof runErrorTable / sizeof runErrorTable[0];

namespace {

constexpr size_t kParamTextMax = 80;
constexpr uint8_t kYellowOnBlack = 14;
constexpr double kSunAngleSinDefault = -0.0145438976515827;  // sine of -50 arc minutes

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

const char* RunErrorMessage(int code) {
  for (int i = 0; i < runErrorCount; ++i)
    if (runErrorTable[i].code == code) return runErrorTable[i].message;
  return nullptr;
}

void StartUp(const std::vector<std::string>& arguments) {
  InitGraphicsUnit();                           // 1
  ClearModuleState();                           // 2
  ReserveDisplayTexts();
  SetGraphicsDefaults();                        // 3
  ConsoleSetAttribute(kYellowOnBlack);          // 4
  driver.exitHandlerArmed = true;               // 5
  gd.pagesRecorded = false;                     // 6
  g.degToRad = 0.017453292519943295;            // 7
  g.radToDeg = 57.29577951308232;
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
  g.sunAngleSin = kSunAngleSinDefault;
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

  SetGraphicsMode();                            // 17
  SwitchScreen(3);
  SwitchScreen(1);
  LoadPalette(kStartupPalette);
  gd.pagesRecorded = true;
  SetCombineMode(0);

  g.pageState = 4;                              // 18
  g.lastKey = ' ';
  g.displayOffset = 0;
  g.rateAccumulator = 0;
}

namespace {

// Headless, --snapshot: the picture on the graphics screen as the run ends
// (a time-lapse has kept its pictures already and only completes its files).
void WriteSnapshot() {
  if (TimeLapseActive()) {
    if (!FinishTimeLapse()) RunError(101);
    return;
  }
  if (platformOptions.frontend != Frontend::Headless || platformOptions.snapshotPath.empty() ||
      !gd.graphicsActive)
    return;
  std::vector<uint8_t> indices(640 * 350);
  uint32_t rgb[16];
  RenderShownPicture(indices.data(), rgb);
  if (!WritePng(platformOptions.snapshotPath, indices.data(), 640, 350, rgb)) RunError(101);
}

}  // namespace

bool TakeTimeLapseFrame() {
  if (!TimeLapseActive() || !gd.graphicsActive) return false;
  std::vector<uint8_t> indices(640 * 350);
  uint32_t rgb[16];
  RenderShownPicture(indices.data(), rgb);
  if (!AddTimeLapseFrame(indices.data(), rgb)) RunError(101);
  return TimeLapseFramesLeft() > 0;
}

void ExitProgram() {
  WriteSnapshot();
  g.keepVideoMemory = 0;
  SwitchScreen(0);
  ConsoleClear();
  driver.exitHandlerArmed = false;
  ExitProcess(0);
}

void ExitHandler(int16_t code) {
  g.keepVideoMemory = 0;
  driver.exitHandlerArmed = false;
  SetTextMode();
  ConsoleSetAttribute(kYellowOnBlack);
  if (code <= 0 || code == 255) return;  // orderly or user break: no report

  ConsoleClear();
  ConsoleWrite("Abnormal end to Dayglobe, ");
  ConsoleWrite("Error " + std::to_string(code));
  if (const char* message = RunErrorMessage(code)) {
    ConsoleWrite(", ");
    ConsoleWrite(message);
  } else {
    ConsoleWrite(" ????");
  }
  ConsoleEndLine();
  ConsoleWrite("Please note conditions and contact author");
  ConsoleEndLine();
  HoldFinalReport();
}


int RunDayglobe(int argc, char** argv) {
  std::vector<std::string> parameters;
  bool wantHelp = false;
  std::string error;
  platformOptions = PlatformOptions{};
  if (!ParseCommandLine(argc, argv, platformOptions, parameters, wantHelp, error)) {
    std::fprintf(stderr, "dayglobe: %s\n", error.c_str());
    return 1;
  }
  if (wantHelp) {
    PrintUsage();
    return 0;
  }
  if (platformOptions.wantVersion) {
    PrintVersion();
    return 0;
  }
  if (!PlatformStart(error)) {
    std::fprintf(stderr, "dayglobe: %s\n", error.c_str());
    return 1;
  }

  int code = 0;
  try {
    StartUp(parameters);
    MainLoop();
  } catch (const RunErrorException& e) {
    code = e.code;
    if (driver.exitHandlerArmed) {
      // A failure while reporting must not hide the original code.
      try {
        ExitHandler(static_cast<int16_t>(code));
      } catch (const RunErrorException&) {
      }
    }
  }
  driver.exitHandlerArmed = false;
  PlatformStop();
  return code;
}
