// Orderly end, abnormal end and the run-time error table they report from.
#include "driver/exit.h"

#include <cstdint>
#include <string>

#include "config/settings.h"
#include "driver/sizedpicture.h"
#include "driver/state.h"
#include "graphics/graphics.h"
#include "platform/platform.h"

// Ends a run and hands over the pictures it produces. ExitProgram takes the orderly path: it
// writes the snapshot while the graphics page can still be read, then switches to text and ends
// the process. ExitHandler restores the text screen and, for an error code, prints a report worded
// from the table. The picture functions share one pattern: check that their mode applies, draw at
// the --size dimensions when sizeWidth is above 0 or else take the shown page as palette indices,
// and pass the result to a platform writer.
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

const char* RunErrorMessage(int code) {
  for (int i = 0; i < runErrorCount; ++i)
    if (runErrorTable[i].code == code) return runErrorTable[i].message;
  return nullptr;
}

namespace {

// The shown graphics page as palette indices with its 16 colours, as the
// snapshot and the time-lapse write it; one buffer for the whole run.
struct FilePicture {
  uint8_t indices[kPictureWidth * kPictureHeight];
  uint32_t rgb[16];
};

// The picture at --size of the state as it stands; one for the whole run.
SizedPicture& DrawnSizedPicture() {
  // Static, so the pixel pointers handed to the writers outlive this call; the next call draws
  // over the same buffer.
  static SizedPicture picture;
  DrawSizedPicture(platformOptions.sizeWidth, platformOptions.sizeHeight, picture);
  return picture;
}

const FilePicture& RenderFilePicture() {
  static FilePicture picture;
  RenderShownPicture(picture.indices, picture.rgb);
  return picture;
}

}  // namespace

void WriteSnapshot() {
  // A time-lapse takes precedence: its frames were added along the way and only need finishing, so
  // no snapshot is written even when a path is set.
  if (TimeLapseActive()) {
    if (!FinishTimeLapse()) RunError(101);
    return;
  }
  if (BackgroundActive()) return;  // its pictures are written at each deadline
  if (platformOptions.snapshotPath.empty()) return;
  // Tested after the path, so the warning appears only when a snapshot was asked for.
  if (!gd.graphicsActive) {
    ReportWarning("--snapshot " + platformOptions.snapshotPath + " not written: the run ended on the text screen, with no picture shown");
    return;
  }
  if (platformOptions.sizeWidth > 0) {
    SizedPicture& sized = DrawnSizedPicture();
    if (!WriteRgbPicture(platformOptions.snapshotPath, sized.pixels.data(), platformOptions.sizeWidth,
                         platformOptions.sizeHeight))
      RunError(101);
    return;
  }
  const FilePicture& picture = RenderFilePicture();
  if (!WritePicture(platformOptions.snapshotPath, picture.indices, picture.rgb)) RunError(101);
}

// False means either that no frame could be taken or that the one just added was the last.
bool TakeTimeLapseFrame() {
  if (!TimeLapseActive() || !gd.graphicsActive) return false;
  if (platformOptions.sizeWidth > 0) {
    SizedPicture& sized = DrawnSizedPicture();
    if (!AddTimeLapseRgbFrame(sized.pixels.data(), platformOptions.sizeWidth, platformOptions.sizeHeight))
      RunError(101);
    return TimeLapseFramesLeft() > 0;
  }
  const FilePicture& picture = RenderFilePicture();
  if (!AddTimeLapseFrame(picture.indices, picture.rgb)) RunError(101);
  return TimeLapseFramesLeft() > 0;
}

bool TakeBackgroundPicture() {
  if (!BackgroundActive() || !gd.graphicsActive) return false;
  // Filled in one of two forms: pixels with width and height, or indices with palette16. Both
  // point into the static buffers above.
  BackgroundPicture shown;
  if (platformOptions.sizeWidth > 0) {
    const SizedPicture& sized = DrawnSizedPicture();
    shown.pixels = sized.pixels.data();
    shown.width = platformOptions.sizeWidth, shown.height = platformOptions.sizeHeight;
  } else {
    const FilePicture& picture = RenderFilePicture();
    shown.indices = picture.indices, shown.palette16 = picture.rgb;
  }
  return AddBackgroundPicture(shown);
}

void ExitProgram() {
  WriteSnapshot();
  // Must precede the switch, because CurrentScreenSettings copies this flag into what SwitchScreen
  // receives.
  settings.keepVideoMemory = 0;
  SwitchScreen(kScreenText, CurrentScreenSettings());
  ConsoleClear();
  FinishOutput();  // a write that cannot be completed is still reported
  // Cleared only after FinishOutput, so a failure there still finds the handler armed.
  driver.exitHandlerArmed = false;
  ExitProcess(0);
}

void ExitHandler(int16_t code) {
  settings.keepVideoMemory = 0;
  // Cleared before the screen and console calls, so a failure in them finds the handler already
  // disarmed.
  driver.exitHandlerArmed = false;
  SetTextMode();
  ConsoleSetAttribute(kConsoleAttribute);
  // The text screen is back by now for every code. Code 101 goes on to print "Error 101, Disk
  // write error".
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
