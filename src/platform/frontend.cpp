// Frontend selection and the process: start and stop, user break, run-time
// errors, speaker and pacing, loading the window and terminal modules, and
// the switch that hands each frontend service to the running frontend
// (headless answers here itself).
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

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

void EndProcess(int code) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kSanitized = true;
#else
  constexpr bool kSanitized = false;
#endif
  if (kSanitized || platformOptions.frontend != Frontend::Headless) std::exit(code);
  std::fflush(nullptr);
  _exit(code);
}

int CoprocessorType() { return 3; }

void ReportWarning(std::string_view message) {
  // Data files are read beside the program's thread too (vector data read ahead).
  static std::mutex reporting;
  const std::lock_guard<std::mutex> guard(reporting);
  const std::string line = "dayglobe: " + EscapeControlBytes(message) + "\n";
  // Written into the terminal frontend's picture, a line would stay there:
  // it waits until the terminal is given back.
  if (plat.started && plat.active == Frontend::Terminal && isatty(STDERR_FILENO)) {
    plat.heldWarnings += line;
    return;
  }
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void CheckUserBreak() {
  if (!plat.userBreak) return;
  plat.userBreak = 0;
  RunError(255);
}

bool PlatformStart(std::string& error) {
  HoldStandardDescriptors();
  ResetPlatformState();
  if (!LoadKeyScript(error)) return false;
  if (!CheckDataFolder(platformOptions.dataDir, error)) return false;
  if (!OutputsDistinct(platformOptions, error)) return false;
  if (!OutputPathWritable(platformOptions.snapshotPath, error)) {
    error = "cannot write the snapshot file " + platformOptions.snapshotPath + ": " + error;
    return false;
  }
  // The wallpaper's screen size is the pictures' size: found before the
  // drawing at a size is loaded.
  if (!StartBackground(error)) return false;
  if (platformOptions.sizeWidth > 0 && !VectorModuleLoad(error)) {
    StopBackground();
    return false;
  }
  if (!OpenLog(platformOptions.logPath)) {
    error = "cannot write the log file " + platformOptions.logPath + ": " + std::strerror(errno);
    SettleVectorModule();
    StopBackground();
    return false;
  }
  if (!FrontendStart(error)) {
    SettleVectorModule();
    StopBackground();
    CloseLog();
    return false;
  }
  std::signal(SIGINT, OnInterrupt);
  ArmBackground();
  plat.started = true;
  return true;
}

namespace {

// The text screen's written rows in UTF-8, without trailing blanks or empty rows.
void CopyConsoleToStandardError() {
  std::string rows[kConsoleRows];
  int written = 0;  // rows up to the last one with text
  for (int row = 0; row < kConsoleRows; ++row) {
    for (const ConsoleCell& cell : plat.console.cells[row]) rows[row].push_back(char(cell.character));
    rows[row] = Cp437TextToUtf8(rows[row]);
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
  // The terminal shows standard error on its own screen: it copies the
  // report there itself once it has given the terminal back.
  if (plat.active != Frontend::Terminal) CopyConsoleToStandardError();
  FrontendHoldScreen();
}

void FinishOutput() {
  if (plat.consoleLineOpen) FlushConsoleLine();
  if (!plat.standardOutputFailed && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
    plat.standardOutputFailed = true;
    std::clearerr(stdout);
    OutputFailed("standard output", errno ? errno : EIO);
  }
  CloseLog();
}

void PlatformStop() {
  try {
    if (plat.consoleLineOpen) FlushConsoleLine();
  } catch (const RunErrorException&) {
  }
  AbortTimeLapse();  // a run cut short leaves the old GIF, not a part of the new one
  SettleVectorModule();
  WaitAllSideWork();
  StopBackground();
  if (plat.started) FrontendStop();
  plat.started = false;
  std::fputs(plat.heldWarnings.c_str(), stderr);
  std::fflush(stderr);
  plat.heldWarnings.clear();
  std::signal(SIGINT, SIG_DFL);
  try {
    CloseLog();
  } catch (const RunErrorException&) {
  }
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// [SECTION] Speaker, video hand-off and pacing
// ---------------------------------------------------------------------------

void StartTone(int hertz) { FrontendTone(hertz); }

void StopTone() { FrontendTone(0); }

void Delay(int milliseconds) {
  if (!RealTimeFrontend() || milliseconds <= 0) return;
  FrontendWait(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds), WakeOn::Time);
}

void VideoChanged() { plat.videoChanged = true; }

void WaitForFrameSlot() {
  if (!RealTimeFrontend() || platformOptions.fps <= 0) return;
  const auto slot = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1.0 / platformOptions.fps));
  const auto now = std::chrono::steady_clock::now();
  if (plat.nextFrameSlot > now) FrontendWait(plat.nextFrameSlot, WakeOn::Key);
  plat.nextFrameSlot = std::max(plat.nextFrameSlot, now) + slot;
}

void WaitForClockTick() {
  if (!RealTimeFrontend() || !ScriptUsedUp() || !KeyBufferEmpty()) return;
  FrontendWait(NextClockSecond(), WakeOn::Event);
}

// ---------------------------------------------------------------------------
// [SECTION] Frontend modules
// ---------------------------------------------------------------------------
// The window and the terminal live in modules beside the program (or in the
// install's module folder), loaded only when chosen: a headless run maps
// none of SDL, chafa or glib.

namespace {

struct ModuleInfo {
  Frontend frontend;
  const char* title;        // for messages
  const char* fileName;     // the module file
  const char* entry;        // its exported function returning the FrontendModule
  const char* libraries;    // what it needs, for the message when they are missing
};

const ModuleInfo kModules[] = {
    {Frontend::Window, "window", "dayglobe-window.so", "DayglobeWindowModule", "SDL2 (Debian: libsdl2-2.0-0)"},
    {Frontend::Terminal, "terminal", "dayglobe-tty.so", "DayglobeTerminalModule",
     "libchafa and glib (Debian: libchafa0)"},
};

constexpr const char* kHeadlessHint = "run with --headless to draw without one (see --help)";

struct LoadedFrontends {
  const FrontendModule* module[std::size(kModules)] = {};  // loaded or linked in, by kModules row
  const FrontendModule* running = nullptr;                 // the module of plat.active
};

LoadedFrontends loaded;

const ModuleInfo& InfoOf(Frontend which) {
  for (const ModuleInfo& m : kModules)
    if (m.frontend == which) return m;
  return kModules[0];
}

size_t RowOf(Frontend which) { return size_t(&InfoOf(which) - kModules); }

// The folder holding the running program, with a trailing slash.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string folder(path, size_t(n));
  return folder.substr(0, folder.rfind('/') + 1);
}

}  // namespace

void* OpenModule(const char* fileName, const char* entry, std::string& path, std::string& looked,
                 std::string& failure) {
  const std::string program = ProgramFolder();
  constexpr std::string_view kBin = "/bin/";
  const bool inBin = program.size() >= kBin.size() && program.ends_with(kBin);
  const std::string folders[] = {program, inBin ? program + "../" + DG_MODULE_LIBDIR + "/" : std::string(),
                                 std::string(DG_INSTALL_MODULE_DIR) + "/"};
  path.clear();
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    const std::string candidate = folder + fileName;
    looked += (looked.empty() ? "" : " and ") + folder;
    if (access(candidate.c_str(), F_OK) != 0) continue;
    path = candidate;
    // The module stays loaded to the end: its libraries may keep threads.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      failure = dlerror();
      return nullptr;
    }
    return dlsym(handle, entry);  // none: a module of another build
  }
  return nullptr;
}

namespace {

// Loads the module of a frontend: its record, or null with a message when
// it is missing, will not load or is of another build.
const FrontendModule* LoadModule(const ModuleInfo& info, std::string& error) {
  std::string looked, failure;
  std::string path;
  const auto entry = reinterpret_cast<const FrontendModule* (*)()>(OpenModule(info.fileName, info.entry, path, looked, failure));
  if (!entry && failure.empty() && !path.empty()) {
    error = path + " is not from this build of Dayglobe; reinstall it, or " + kHeadlessHint;
    return nullptr;
  }
  if (!entry && !failure.empty()) {
    error = std::string("cannot load the ") + info.title + " frontend (" + failure + "); it needs " +
            info.libraries + "; or " + kHeadlessHint;
    return nullptr;
  }
  if (!entry) {
    error = std::string("the ") + info.title + " frontend (" + info.fileName + ") is not installed (looked in " +
            looked + "); " + kHeadlessHint;
    return nullptr;
  }
  const FrontendModule* module = entry();
  if (!module || module->version != kFrontendModuleVersion || module->platformStateSize != sizeof(PlatformState)) {
    error = path + " is not from this build of Dayglobe; reinstall it, or " + kHeadlessHint;
    return nullptr;
  }
  return module;
}

const FrontendModule* ModuleFor(Frontend which, std::string& error) {
  const FrontendModule*& module = loaded.module[RowOf(which)];
  if (!module) module = LoadModule(InfoOf(which), error);
  return module;
}

bool DisplaySet() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

bool InTerminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

// The frontend of --tty, --headless or, by default, the window where there is
// a display, else the terminal when we run in one.
bool ChooseFrontend(Frontend& chosen, std::string& error) {
  chosen = platformOptions.frontend;
  if (chosen != Frontend::Auto) return true;
  std::string windowError;
  if (DisplaySet()) {
    const FrontendModule* window = ModuleFor(Frontend::Window, windowError);
    if (window && window->available()) {
      chosen = Frontend::Window;
      return true;
    }
  }
  if (InTerminal()) {
    chosen = Frontend::Terminal;
    return true;
  }
  error = !windowError.empty() ? windowError
                               : "no display for the window and no terminal; run with --headless "
                                 "--snapshot FILE.png to draw a picture without one (see --help)";
  return false;
}

// Services only the modules call: named here so that the program, linked
// from static libraries, keeps them for the modules to find.
[[gnu::used]] const void* const kModuleOnlyServices[] = {
    reinterpret_cast<const void*>(&TextToCp437),
    reinterpret_cast<const void*>(&Cp437ToUtf8),
    reinterpret_cast<const void*>(&X11RootWindow),
    reinterpret_cast<const void*>(&X11WindowExists),
    reinterpret_cast<const void*>(&X11WatchWindow),
};

}  // namespace

void UseLinkedFrontend(Frontend which, const FrontendModule* module) { loaded.module[RowOf(which)] = module; }

// ---------------------------------------------------------------------------
// [SECTION] Frontend switch
// ---------------------------------------------------------------------------
// Headless answers here; the window and the terminal through their module.

bool FrontendStart(std::string& error) {
  Frontend chosen;
  if (!ChooseFrontend(chosen, error)) return false;
  const FrontendModule* module = nullptr;
  if (chosen != Frontend::Headless) {
    module = ModuleFor(chosen, error);
    if (!module || !module->start(error)) return false;
  }
  loaded.running = module;
  plat.active = chosen;
  return true;
}

void FrontendStop() {
  if (loaded.running) loaded.running->stop();
  loaded.running = nullptr;
}

namespace {

// Tells the frontend of a change to what is on display since it was last
// told: here, at a look for input, no draw is under way.
void PassOnVideoChange() {
  if (!plat.videoChanged) return;
  plat.videoChanged = false;
  FrontendPresent();
}

}  // namespace

void FrontendPump() {
  PassOnVideoChange();
  if (loaded.running) loaded.running->pump();  // headless: keys come only from the script
}

void FrontendPresent() {
  if (loaded.running) loaded.running->present();  // headless: the snapshot is taken at the end
}

void FrontendWait(SteadyTime until, WakeOn wake) {
  PassOnVideoChange();
  if (loaded.running) loaded.running->wait(until, wake);
  else std::this_thread::sleep_until(until);
}

void FrontendIdle() {
  PassOnVideoChange();
  if (loaded.running) loaded.running->idle();
  else if (RealTimeFrontend()) std::this_thread::sleep_for(kIdleWait);
}

void FrontendTone(int hertz) {
  if (loaded.running) loaded.running->tone(hertz);  // headless: silent
}

void FrontendWarpMouse(int x, int y) {
  if (loaded.running) loaded.running->warpMouse(x, y);
}

void FrontendHoldScreen() {
  PassOnVideoChange();
  if (loaded.running) loaded.running->holdScreen();  // headless: nobody is looking
}

bool RealTimeFrontend() { return plat.active == Frontend::Window || plat.active == Frontend::Terminal; }
