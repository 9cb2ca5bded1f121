// Background runs (--every, --wallpaper): a picture now and at every multiple
// of the interval of the clock, sleeping in between on absolute deadlines of
// the real-time clock, until SIGTERM or SIGINT.
//
// The wait is a timerfd on CLOCK_REALTIME armed at the deadline with
// TFD_TIMER_CANCEL_ON_SET: the kernel cancels it when the clock is set or the
// machine resumes from a suspend, and the run then writes at once. SIGINT
// and SIGTERM stay blocked except inside the wait (ppoll), so a signal that
// comes while a picture is made ends the run at the next wait.
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/backend.h"
#include "platform/tz.h"

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;
constexpr uint64_t kLargestWindowId = 0xFFFFFFFFu;  // X resource ids are 32-bit
constexpr int kEndSignals[] = {SIGINT, SIGTERM};     // the signals that end a background run

struct BackgroundState {
  bool running = false;          // StartBackground has run and StopBackground not yet
  bool armed = false;            // ArmBackground has set the clock and taken the end signals
  int timer = -1;                // timerfd on CLOCK_REALTIME, armed at each deadline
  int64_t clockShift = 0;        // ns: the picture clock minus the real-time clock (--at)
  sigset_t waitMask{};           // the signal mask inside the wait (SIGINT, SIGTERM let through)
  sigset_t savedMask{};          // the mask before the run blocked the end signals
  struct sigaction savedActions[std::size(kEndSignals)] = {};  // their handlers before
};

BackgroundState background;
volatile std::sig_atomic_t endAsked = 0;  // SIGINT or SIGTERM came

void OnEndSignal(int) { endAsked = 1; }

int64_t RealTimeNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return int64_t(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

// The picture clock now, in whole seconds (rounded down).
int64_t PictureClockNow() {
  const int64_t ns = RealTimeNow() + background.clockShift;
  return ns / kNanosecondsPerSecond - (ns % kNanosecondsPerSecond < 0 ? 1 : 0);
}

// Sleeps until the next deadline of the picture clock, a clock change or a
// resume; sets instant to the instant the next picture shows. False when
// SIGINT or SIGTERM ended the wait.
bool WaitForNextPicture(int64_t& instant) {
  const int64_t deadline = NextDeadline(PictureClockNow(), platformOptions.everySeconds);
  const int64_t at = deadline * kNanosecondsPerSecond - background.clockShift;
  itimerspec when{};
  when.it_value.tv_sec = time_t(at / kNanosecondsPerSecond);
  when.it_value.tv_nsec = long(at % kNanosecondsPerSecond);
  if (timerfd_settime(background.timer, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr) != 0) {
    ReportWarning(std::string("cannot set the timer: ") + std::strerror(errno));
    return false;
  }
  for (;;) {
    pollfd fd{background.timer, POLLIN, 0};
    const int ready = ppoll(&fd, 1, nullptr, &background.waitMask);
    if (endAsked) return false;
    if (ready < 0) continue;  // another signal
    uint64_t expirations = 0;
    if (read(background.timer, &expirations, sizeof expirations) == ssize_t(sizeof expirations)) {
      instant = deadline;
      return true;
    }
    if (errno == ECANCELED) {  // the clock was set, or the machine woke up
      instant = PictureClockNow();
      return true;
    }
  }
}

}  // namespace

bool WriteBackgroundPicture(const std::string& path, const BackgroundPicture& picture) {
  return picture.pixels ? WriteRgbPicture(path, picture.pixels, picture.width, picture.height)
                        : WritePicture(path, picture.indices, picture.palette16);
}

int64_t NextDeadline(int64_t now, int64_t every) {
  const int64_t passed = now % every < 0 ? now % every + every : now % every;
  return now - passed + every;
}

bool ParseWindowId(const std::string& text, uint64_t& id, std::string& error) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  uint64_t value = 0;
  bool ok = !digits.empty() && digits.size() <= 10;
  for (char c : digits) {
    if (!ok) break;
    const int digit = c >= '0' && c <= '9'                ? c - '0'
                      : hex && c >= 'a' && c <= 'f'       ? c - 'a' + 10
                      : hex && c >= 'A' && c <= 'F'       ? c - 'A' + 10
                                                          : -1;
    ok = digit >= 0;
    value = value * (hex ? 16 : 10) + uint64_t(digit);
  }
  if (!ok || value == 0 || value > kLargestWindowId) {
    error = "--window-id wants an X window number, decimal or 0x hex as xwininfo shows it, not \"" + text + "\"";
    return false;
  }
  id = value;
  return true;
}

bool CheckBackgroundOptions(PlatformOptions& options, std::string& error) {
  const bool liveWindow = options.rootWindow || options.windowId != 0;
  if (!options.wallpaperCommand.empty() && !options.wallpaper) {
    error = "--wallpaper-command belongs to --wallpaper";
    return false;
  }
  if (liveWindow) {
    if (options.rootWindow && options.windowId != 0) error = "give --root or --window-id, not both";
    else if (options.everySeconds != 0 || options.wallpaper)
      error = "--root and --window-id show the live picture; --every and --wallpaper write pictures: choose one";
    else if (options.frontend == Frontend::Headless || options.frontend == Frontend::Terminal || options.frames > 0)
      error = "--root and --window-id draw the window; leave out --headless, --tty and --frames";
    if (!error.empty()) return false;
    // xscreensaver runs its hacks with the window they draw in (its virtual
    // root) in XSCREENSAVER_WINDOW.
    const char* saver = std::getenv("XSCREENSAVER_WINDOW");
    if (options.rootWindow && saver && *saver) {
      if (!ParseWindowId(saver, options.windowId, error)) {
        error = "XSCREENSAVER_WINDOW holds no X window number: \"" + std::string(saver) + "\"";
        return false;
      }
      options.rootWindow = false;
    }
    options.frontend = Frontend::Window;
    return true;
  }
  if (options.wallpaper && options.everySeconds == 0) options.everySeconds = kWallpaperEvery;
  if (options.everySeconds == 0) return true;
  const char* what = options.wallpaper ? "--wallpaper" : "--every";
  if (options.everySeconds < kShortestEvery)
    error = std::string("--every wants ") + std::to_string(kShortestEvery) + "s at least";
  else if (options.frames > 0) error = std::string(what) + " and --frames do not go together";
  else if (options.frontend == Frontend::Window || options.frontend == Frontend::Terminal)
    error = std::string(what) + " makes pictures headless; leave out --tty";
  else if (options.wallpaper && !options.snapshotPath.empty())
    error = "--wallpaper writes its pictures into $XDG_CACHE_HOME/dayglobe; leave out --snapshot";
  else if (!options.wallpaper && options.snapshotPath.empty())
    error = "--every needs --snapshot FILE.png to write (or --wallpaper)";
  if (!error.empty()) return false;
  options.frontend = Frontend::Headless;
  return true;
}

bool BackgroundActive() { return background.running; }

bool StartBackground(std::string& error) {
  if (platformOptions.everySeconds == 0) return true;
  background.timer = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC);
  if (background.timer < 0) {
    error = std::string("cannot make a timer: ") + std::strerror(errno);
    return false;
  }
  if (platformOptions.wallpaper && !StartWallpaper(error)) {
    close(background.timer);
    background.timer = -1;
    return false;
  }
  background.running = true;
  return true;
}

void ArmBackground() {
  if (!background.running) return;
  // The clock: from --at on as the real-time clock runs, or the real-time
  // clock itself; each picture shows its deadline's instant.
  const int64_t now = RealTimeNow();
  if (platformOptions.haveAt) {
    background.clockShift = ClockStartInstant() * kNanosecondsPerSecond - now;
  } else {
    const std::time_t seconds = std::time_t(now / kNanosecondsPerSecond);
    platformOptions.atUnixSeconds = int64_t(seconds) + (platformOptions.localClock ? TzSystemOffsetAt(seconds) : 0);
    platformOptions.haveAt = true;
    background.clockShift = 0;
  }
  SetClockInstant(PictureClockNow());

  endAsked = 0;
  sigset_t ends;
  sigemptyset(&ends);
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kEndSignals); i++) {
    sigaddset(&ends, kEndSignals[i]);
    sigaction(kEndSignals[i], &action, &background.savedActions[i]);
  }
  sigprocmask(SIG_BLOCK, &ends, &background.savedMask);
  background.waitMask = background.savedMask;
  for (int signal : kEndSignals) sigdelset(&background.waitMask, signal);
  background.armed = true;
}

void StopBackground() {
  if (!background.running) return;
  if (platformOptions.wallpaper) StopWallpaper();
  close(background.timer);
  background.timer = -1;
  if (background.armed) {
    // A signal still pending meets this run's handler, not the default one.
    sigprocmask(SIG_SETMASK, &background.savedMask, nullptr);
    for (size_t i = 0; i < std::size(kEndSignals); i++) sigaction(kEndSignals[i], &background.savedActions[i], nullptr);
  }
  background.running = false;
  background.armed = false;
}

bool AddBackgroundPicture(const BackgroundPicture& picture) {
  if (platformOptions.wallpaper) SetWallpaper(picture);
  else WriteBackgroundPicture(platformOptions.snapshotPath, picture);  // a failure is said there
  int64_t instant = 0;
  if (!WaitForNextPicture(instant)) return false;
  SetClockInstant(instant);
  return true;
}
