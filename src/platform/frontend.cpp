// Frontend selection and the process: start and stop, user break, run-time
// errors, speaker and pacing, and the switch that hands each frontend
// service to the running frontend (headless answers here itself).
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/backend.h"

PlatformState plat;

namespace {

void OnInterrupt(int) { plat.userBreak = 1; }

constexpr auto kIdleWait = std::chrono::milliseconds(5);  // a blocking read's pause between looks

}  // namespace

void ResetPlatformState() {
  FILE* log = plat.log;
  plat = PlatformState{};
  plat.log = log;
  plat.startTime = std::chrono::steady_clock::now();
  plat.nextFrameSlot = plat.startTime;
  ConsoleScreen& s = plat.console;
  s.attribute = 0x07;
  std::fill(&s.cells[0][0], &s.cells[0][0] + kConsoleRows * kConsoleColumns, ConsoleCell{' ', s.attribute});
  s.cursorColumn = 1;
  s.cursorRow = 1;
}

// ---------------------------------------------------------------------------
// [SECTION] Process
// ---------------------------------------------------------------------------

void RunError(int code) { throw RunErrorException{code}; }

void ExitProcess(int code) { throw RunErrorException{code}; }

int CoprocessorType() { return 3; }

void ReportWarning(std::string_view message) {
  std::fprintf(stderr, "dayglobe: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
}

void CheckUserBreak() {
  if (!plat.userBreak) return;
  plat.userBreak = 0;
  RunError(255);
}

bool PlatformStart(std::string& error) {
  ResetPlatformState();
  if (!LoadKeyScript(error)) return false;
  if (!OpenLog(platformOptions.logPath)) {
    error = "cannot write the log file " + platformOptions.logPath;
    return false;
  }
  if (!FrontendStart(error)) {
    CloseLog();
    return false;
  }
  std::signal(SIGINT, OnInterrupt);
  plat.started = true;
  return true;
}

namespace {

// The text screen's written rows, without trailing blanks or empty rows.
void CopyConsoleToStandardError() {
  std::string rows[kConsoleRows];
  int written = 0;  // rows up to the last one with text
  for (int row = 0; row < kConsoleRows; ++row) {
    for (const ConsoleCell& cell : plat.console.cells[row]) rows[row].push_back(char(cell.character));
    rows[row].erase(rows[row].find_last_not_of(' ') + 1);
    if (!rows[row].empty()) written = row + 1;
  }
  for (int row = 0; row < written; ++row) std::fprintf(stderr, "%s\n", rows[row].c_str());
  std::fflush(stderr);
}

}  // namespace

void HoldFinalReport() {
  if (plat.consoleLineOpen) FlushConsoleLine();
  if (!plat.started || !RealTimeFrontend()) return;
  CopyConsoleToStandardError();
  FrontendHoldScreen();
}

void PlatformStop() {
  if (plat.consoleLineOpen) FlushConsoleLine();
  FinishTimeLapse();  // a run cut short still leaves a readable GIF
  if (plat.started) FrontendStop();
  plat.started = false;
  std::signal(SIGINT, SIG_DFL);
  CloseLog();
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// [SECTION] Speaker, video hand-off and pacing
// ---------------------------------------------------------------------------

void StartTone(int hertz) { FrontendTone(hertz); }

void StopTone() { FrontendTone(0); }

namespace {

// Sleeps until the given time or the wake condition; the window goes on
// taking events and presenting meanwhile.
void SleepUntil(std::chrono::steady_clock::time_point until, WakeOn wake) {
#ifdef DG_HAVE_SDL
  if (plat.active == Frontend::Window) {
    WindowWait(until, wake);
    return;
  }
#endif
  std::this_thread::sleep_until(until);
}

}  // namespace

void Delay(int milliseconds) {
  if (!RealTimeFrontend() || milliseconds <= 0) return;
  SleepUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds), WakeOn::Time);
}

void VideoChanged() { FrontendPresent(); }

void WaitForFrameSlot() {
  if (!RealTimeFrontend() || platformOptions.fps <= 0) return;
  const auto slot = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1.0 / platformOptions.fps));
  const auto now = std::chrono::steady_clock::now();
  if (plat.nextFrameSlot > now) SleepUntil(plat.nextFrameSlot, WakeOn::Key);
  plat.nextFrameSlot = std::max(plat.nextFrameSlot, now) + slot;
}

void WaitForClockTick() {
  if (!RealTimeFrontend() || !ScriptUsedUp() || !KeyBufferEmpty()) return;
  SleepUntil(NextClockSecond(), WakeOn::Event);
}

// ---------------------------------------------------------------------------
// [SECTION] Frontend switch
// ---------------------------------------------------------------------------
// A window or terminal frontend adds its calls to the cases below (its own
// file, e.g. sdl_window.cpp, declares them in backend.h).

#ifdef DG_HAVE_SDL
constexpr bool kWindowBuilt = true;
#else
constexpr bool kWindowBuilt = false;
bool WindowDisplayAvailable() { return false; }
bool WindowStart(std::string& error) {
  error = "no window frontend in this build; run with --headless (see --help)";
  return false;
}
void WindowStop() {}
void WindowPump() {}
void WindowPresent() {}
void WindowIdle() {}
void WindowTone(int) {}
void WindowWarpMouse(int, int) {}
void WindowHoldScreen() {}
#endif
constexpr bool kTerminalBuilt = false;

bool FrontendStart(std::string& error) {
  Frontend chosen = platformOptions.frontend;
  if (chosen == Frontend::Auto) {
    // The window when a display is there, else the terminal when we run in one.
    const bool inTerminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    if (kWindowBuilt && WindowDisplayAvailable()) chosen = Frontend::Window;
    else if (kTerminalBuilt && inTerminal) chosen = Frontend::Terminal;
    else {
      error = "no display for the window; run with --headless to draw without one (see --help)";
      return false;
    }
  }
  switch (chosen) {
    case Frontend::Headless: break;
    case Frontend::Auto:
    case Frontend::Window:
      if (!WindowStart(error)) return false;
      break;
    case Frontend::Terminal:
      error = "the terminal frontend (--tty) is not built yet; run with --headless (see --help)";
      return false;
  }
  plat.active = chosen;
  return true;
}

void FrontendStop() {
  switch (plat.active) {
    case Frontend::Window: WindowStop(); break;
    case Frontend::Headless:
    case Frontend::Auto:
    case Frontend::Terminal: break;
  }
}

void FrontendPump() {
  switch (plat.active) {
    case Frontend::Window: WindowPump(); break;
    case Frontend::Headless:  // keys come only from the script
    case Frontend::Auto:
    case Frontend::Terminal: break;
  }
}

void FrontendPresent() {
  switch (plat.active) {
    case Frontend::Window: WindowPresent(); break;
    case Frontend::Headless:  // screens live in memory; the snapshot is taken at the end
    case Frontend::Auto:
    case Frontend::Terminal: break;
  }
}

void FrontendIdle() {
  if (plat.active == Frontend::Window) WindowIdle();
  else if (RealTimeFrontend()) std::this_thread::sleep_for(kIdleWait);
}

void FrontendTone(int hertz) {
  switch (plat.active) {
    case Frontend::Window: WindowTone(hertz); break;
    case Frontend::Headless:  // silent
    case Frontend::Auto:
    case Frontend::Terminal: break;
  }
}

void FrontendHoldScreen() {
  switch (plat.active) {
    case Frontend::Window: WindowHoldScreen(); break;
    case Frontend::Headless:  // nobody is looking: nothing to hold
    case Frontend::Auto:
    case Frontend::Terminal: break;
  }
}

bool RealTimeFrontend() { return plat.active == Frontend::Window || plat.active == Frontend::Terminal; }
