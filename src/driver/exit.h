// End of the program: the orderly end, the abnormal-end report and the run-time error table.
#pragma once
#include <cstdint>

// One row of the run-time error table: the code and its message.
struct RunErrorEntry {
  int16_t code;         // exit code of the fatal error
  const char* message;  // what the abnormal-end report says after the code
};

// Codes with which a fatal error ends the program, and what the report says.
extern const RunErrorEntry runErrorTable[];
extern const int runErrorCount;  // rows in runErrorTable

// What the driver remembers about the process around the main loop.
struct DriverState {
  bool exitHandlerArmed;                // ExitHandler runs on a fatal error (the exit hook)
};

// The driver state.
extern DriverState driver;

// The message of a run-time error code, or nullptr when the table has none.
const char* RunErrorMessage(int code);

// --snapshot: the picture on the graphics screen as the run ends, in any
// frontend (a time-lapse has kept its pictures already and only completes its
// files); error 101 when it cannot be written, a warning when the run ends on
// the text screen.
void WriteSnapshot();

// Orderly end (X, x, Escape, or a headless run at its end): the --snapshot
// picture when asked for, then back to a cleared text screen, exit code 0.
[[noreturn]] void ExitProgram();

// A headless time-lapse at the end of a pass: keeps the shown picture as the
// next frame (error 101 when it cannot be written); true while frames remain.
bool TakeTimeLapseFrame();

// A background run (--every, --wallpaper) at the end of a pass: hands the
// shown picture on and sleeps until the next one is due; false when the run
// is to end (SIGTERM, SIGINT).
bool TakeBackgroundPicture();

// Abnormal end: restores the text screen and reports the error code.
void ExitHandler(int16_t code);
