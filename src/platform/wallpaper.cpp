// The desktop's background (--wallpaper): which desktop runs (from
// XDG_CURRENT_DESKTOP, WAYLAND_DISPLAY and DISPLAY), the setter it expects,
// the pictures in the cache folder, the screen's size, and the session's lock.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"

namespace {

// How a setter puts the picture on the desktop.
enum class SetterWay : uint8_t {
  Commands,    // runs each command in turn, waiting for each
  KeepRunning, // the command keeps showing the picture: start the new one, then end the old
  RootPixmap,  // the X root window's background pixmap, through Xlib
};

constexpr int kMaxCommands = 2;     // commands a setter runs
constexpr int kMaxArguments = 6;    // arguments of a command (program first)
constexpr const char* kPathField = "%f";  // in a command: the picture's path
constexpr const char* kUriField = "%u";   // ... its file:// URI

struct Setter {
  const char* title;       // what the messages call it
  SetterWay way;
  bool alternates;         // the desktop ignores a name it already shows: two names in turn
  const char* package;     // the Debian package that has the program
  const char* commands[kMaxCommands][kMaxArguments];  // argument lists; unused ones empty
};

constexpr Setter kGnome = {"GNOME", SetterWay::Commands, true, "libglib2.0-bin",
                           {{"gsettings", "set", "org.gnome.desktop.background", "picture-uri", kUriField},
                            {"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", kUriField}}};
constexpr Setter kCinnamon = {"Cinnamon", SetterWay::Commands, true, "libglib2.0-bin",
                              {{"gsettings", "set", "org.cinnamon.desktop.background", "picture-uri", kUriField}}};
constexpr Setter kMate = {"MATE", SetterWay::Commands, true, "libglib2.0-bin",
                          {{"gsettings", "set", "org.mate.background", "picture-filename", kPathField}}};
constexpr Setter kPlasma = {"KDE Plasma", SetterWay::Commands, true, "plasma-workspace",
                            {{"plasma-apply-wallpaperimage", kPathField}}};
constexpr Setter kSwaybg = {"sway", SetterWay::KeepRunning, true, "swaybg",
                            {{"swaybg", "-i", kPathField, "-m", "fill"}}};
constexpr Setter kRootPixmap = {"X11 root window", SetterWay::RootPixmap, false, "libx11-6 and libxrandr2", {}};
// --wallpaper-command: its program takes the place of the first argument.
constexpr Setter kCommand = {"--wallpaper-command", SetterWay::Commands, false, "", {{"", kPathField}}};

// The desktops by the names XDG_CURRENT_DESKTOP gives them (case ignored).
struct DesktopRow {
  const char* name;
  const Setter* setter;
};
constexpr DesktopRow kDesktops[] = {
    {"GNOME", &kGnome},      {"Unity", &kGnome},       {"Budgie", &kGnome},   {"X-Cinnamon", &kCinnamon},
    {"Cinnamon", &kCinnamon}, {"MATE", &kMate},        {"KDE", &kPlasma},     {"sway", &kSwaybg},
    {"wlroots", &kSwaybg},   {"Hyprland", &kSwaybg},   {"river", &kSwaybg},   {"Wayfire", &kSwaybg},
    {"labwc", &kSwaybg},     {"niri", &kSwaybg},
};

// The picture names in the cache folder: one, or two in turn.
constexpr const char* kSingleName = "wallpaper.png";
constexpr const char* kAlternateNames[2] = {"wallpaper-a.png", "wallpaper-b.png"};
constexpr const char* kLockName = "dayglobe-wallpaper.lock";
constexpr auto kSetterTimeLimit = std::chrono::seconds(20);      // a setter that runs longer has failed
constexpr auto kKeptRunningCheck = std::chrono::milliseconds(800);  // a kept setter alive this long has drawn
constexpr int kUsualWidth = 1920, kUsualHeight = 1080;           // when the desktop reports no size
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

struct WallpaperState {
  const Setter* setter = nullptr;  // how the background is set
  std::string folder;              // the cache folder the pictures go to
  int lock = -1;                   // the session's lock file, held while the run lasts
  int shown = -1;                  // alternating names: the one the desktop shows, -1 none
  int keptPid = 0;                 // KeepRunning: the program showing the picture now
  int width = 0, height = 0;       // the screen's size: the size of the pictures
  std::string lastFailure;         // the last failure said (said again only after a success)
  std::vector<uint32_t> pixels;    // RootPixmap: the picture made to the screen's size
};

WallpaperState paper;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The setter for a session: the first desktop of desktops (XDG_CURRENT_DESKTOP,
// names separated by ":") we know, else swaybg under Wayland, else the X
// root window; null with none of them.
const Setter* SetterFor(std::string_view desktops, bool wayland, bool x11) {
  size_t start = 0;
  while (start <= desktops.size()) {
    const size_t end = std::min(desktops.find(':', start), desktops.size());
    const std::string name = UpperCase(desktops.substr(start, end - start));
    for (const DesktopRow& row : kDesktops)
      if (name == UpperCase(row.name)) return row.setter;
    start = end + 1;
  }
  if (wayland) return &kSwaybg;
  if (x11) return &kRootPixmap;
  return nullptr;
}

std::string CacheFolder() {
  const std::string cache = Environment("XDG_CACHE_HOME");
  if (!cache.empty() && cache[0] == '/') return cache + "/dayglobe";
  const std::string home = Environment("HOME");
  return home.empty() ? std::string() : home + "/.cache/dayglobe";
}

// Makes the folder and the ones above it; false with errno set.
bool MakeFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

// The path as a file:// URI (bytes other than unreserved ones and "/" escaped).
std::string FileUri(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) uri.push_back(char(c));
    else uri += {'%', kHex[c >> 4], kHex[c & 15]};
  }
  return uri;
}

std::string PicturePath(int name) {
  return paper.folder + "/" + (paper.setter->alternates ? kAlternateNames[name] : kSingleName);
}

// Alternating names at the start: the newer of the two is what the desktop
// shows from an earlier run.
int ShownAtStart() {
  int shown = -1;
  timespec newest{};
  for (int name = 0; name < 2; name++) {
    struct stat info {};
    if (stat(PicturePath(name).c_str(), &info) != 0) continue;
    if (shown < 0 || info.st_mtim.tv_sec > newest.tv_sec ||
        (info.st_mtim.tv_sec == newest.tv_sec && info.st_mtim.tv_nsec > newest.tv_nsec)) {
      shown = name;
      newest = info.st_mtim;
    }
  }
  return shown;
}

void SayFailure(const std::string& message) {
  if (message == paper.lastFailure) return;
  paper.lastFailure = message;
  ReportWarning(message);
}

// The setter's commands for the picture at path.
std::vector<std::vector<std::string>> SetterCommands(const std::string& path) {
  std::vector<std::vector<std::string>> commands;
  for (const auto& command : paper.setter->commands) {
    if (!command[0]) break;
    std::vector<std::string>& args = commands.emplace_back();
    for (const char* arg : command) {
      if (!arg) break;
      const std::string_view field = arg;
      args.push_back(field == kPathField ? path : field == kUriField ? FileUri(path) : std::string(field));
    }
    if (paper.setter == &kCommand) args[0] = platformOptions.wallpaperCommand;
  }
  return commands;
}

std::string SetterName(const std::string& program) {
  return paper.setter == &kCommand ? program : "the " + std::string(paper.setter->title) + " background";
}

// Says that program is missing, with what to install.
std::string MissingProgram(const std::string& program) {
  std::string message = "cannot set " + SetterName(program) + ": " + program + " is not ";
  if (paper.setter == &kCommand) return message + "found";
  return message + "installed (Debian: apt install " + paper.setter->package + ")";
}

// Starts the setter program args (kept: it goes on running to show the
// picture); its id, or -1 (said) when it is missing or cannot start.
int StartSetter(const std::vector<std::string>& args, bool kept) {
  int error = 0;
  const int pid = StartProgram(args, kept, error);
  if (pid < 0)
    SayFailure(error == ENOENT ? MissingProgram(args[0])
                               : "cannot set " + SetterName(args[0]) + ": cannot start " + args[0] + ": " +
                                     std::strerror(error));
  return pid;
}

// Runs the commands one after the other; false (said) when one is missing or fails.
bool RunCommands(const std::vector<std::vector<std::string>>& commands, const std::string& path) {
  for (const std::vector<std::string>& args : commands) {
    const int pid = StartSetter(args, false);
    if (pid < 0) return false;
    int status = 0;
    if (!AwaitProgram(pid, kSetterTimeLimit, status)) {
      EndProgram(pid);
      SayFailure("cannot set " + SetterName(args[0]) + ": " + args[0] + " did not end within " +
                 std::to_string(kSetterTimeLimit.count()) + " s; the picture is " + path);
      return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      SayFailure("cannot set " + SetterName(args[0]) + ": " + args[0] + " ended with " + DescribeWaitStatus(status) +
                 "; the picture is " + path);
      return false;
    }
  }
  return true;
}

// Starts the program that shows the new picture and, once it runs, ends the
// one that showed the old, so the background is never empty.
bool RunKeptProgram(const std::vector<std::string>& args, const std::string& path) {
  const int pid = StartSetter(args, true);
  if (pid < 0) return false;
  int status = 0;
  if (AwaitProgram(pid, kKeptRunningCheck, status)) {
    SayFailure("cannot set " + SetterName(args[0]) + ": " + args[0] + " ended at once with " +
               DescribeWaitStatus(status) + "; the picture is " + path);
    return false;
  }
  EndProgram(paper.keptPid);
  paper.keptPid = pid;
  return true;
}

// The picture at the screen's size, its shape kept (the EGA picture as its
// monitor showed it, 4:3), centred on black; a picture already at the
// screen's size is taken as it is.
const uint32_t* ScreenPicture(const BackgroundPicture& picture) {
  const int w = paper.width, h = paper.height;
  if (picture.pixels && picture.width == w && picture.height == h) return picture.pixels;
  const bool ega = !picture.pixels;
  const int sourceWidth = ega ? kPictureWidth : picture.width, sourceHeight = ega ? kPictureHeight : picture.height;
  constexpr int kEgaShapeWidth = 4, kEgaShapeHeight = 3;
  const int64_t shapeWidth = ega ? kEgaShapeWidth : sourceWidth, shapeHeight = ega ? kEgaShapeHeight : sourceHeight;
  paper.pixels.assign(size_t(w) * size_t(h), kOpaqueBlack);
  int shownWidth = w, shownHeight = int(int64_t(w) * shapeHeight / shapeWidth);
  if (shownHeight > h) shownHeight = h, shownWidth = int(int64_t(h) * shapeWidth / shapeHeight);
  const int left = (w - shownWidth) / 2, top = (h - shownHeight) / 2;
  for (int y = 0; y < shownHeight; y++) {
    const size_t row = size_t(int64_t(y) * sourceHeight / shownHeight) * size_t(sourceWidth);
    uint32_t* out = paper.pixels.data() + size_t(top + y) * size_t(w) + size_t(left);
    for (int x = 0; x < shownWidth; x++) {
      const size_t at = row + size_t(int64_t(x) * sourceWidth / shownWidth);
      out[x] = kOpaqueBlack | (ega ? picture.palette16[picture.indices[at] & 15] : picture.pixels[at]);
    }
  }
  return paper.pixels.data();
}

// The size of the screen the pictures are for: the X root window for the
// root pixmap, else the largest output; under Wayland without X, a usual
// size and a hint. It is the pictures' --size unless one is given.
void DetectSize() {
  std::string error;
  const bool found = !Environment("DISPLAY").empty() &&
                     X11ScreenSize(paper.setter != &kRootPixmap, paper.width, paper.height, error);
  if (!found) {
    paper.width = kUsualWidth, paper.height = kUsualHeight;
    if (platformOptions.sizeWidth == 0)
      ReportWarning("the screen's size is not known here: the pictures are " + std::to_string(kUsualWidth) + "x" +
                    std::to_string(kUsualHeight) + "; give --size WxH for another");
  }
  paper.width = std::clamp(paper.width, kSmallestPictureSide, kLargestPictureSide);
  paper.height = std::clamp(paper.height, kSmallestPictureSide, kLargestPictureSide);
  if (platformOptions.sizeWidth == 0) {
    platformOptions.sizeWidth = paper.width;
    platformOptions.sizeHeight = paper.height;
  }
}

}  // namespace

std::string WallpaperSetterTitle(std::string_view desktops, bool wayland, bool x11) {
  const Setter* setter = SetterFor(desktops, wayland, x11);
  return setter ? setter->title : "";
}

bool StartWallpaper(std::string& error) {
  paper = WallpaperState{};
  paper.setter = platformOptions.wallpaperCommand.empty()
                     ? SetterFor(Environment("XDG_CURRENT_DESKTOP"), !Environment("WAYLAND_DISPLAY").empty(),
                                 !Environment("DISPLAY").empty())
                     : &kCommand;
  if (!paper.setter) {
    error = "--wallpaper finds no desktop to set (no XDG_CURRENT_DESKTOP, WAYLAND_DISPLAY or DISPLAY); run it in "
            "the desktop's session, or give --wallpaper-command CMD";
    return false;
  }
  paper.folder = CacheFolder();
  if (paper.folder.empty()) {
    error = "--wallpaper has no folder for its pictures: set HOME or XDG_CACHE_HOME";
    return false;
  }
  if (!MakeFolders(paper.folder)) {
    error = "cannot make the folder " + paper.folder + ": " + std::strerror(errno);
    return false;
  }
  // One run a session: the lock lives where the session's runtime files do.
  const std::string runtime = Environment("XDG_RUNTIME_DIR");
  const std::string lockPath = (runtime.empty() ? paper.folder : runtime) + "/" + kLockName;
  long holder = 0;
  int lockError = 0;
  if (!TakeLock(lockPath, paper.lock, holder, lockError)) {
    if (lockError == EWOULDBLOCK)
      error = "another dayglobe --wallpaper runs in this session" +
              (holder > 0 ? " (PID " + std::to_string(holder) + ")" : std::string()) + "; end it first";
    else error = "cannot take the lock " + lockPath + ": " + std::strerror(lockError);
    return false;
  }
  if (paper.setter->alternates) paper.shown = ShownAtStart();
  DetectSize();
  return true;
}

void SetWallpaper(const BackgroundPicture& picture) {
  const int name = paper.setter->alternates ? 1 - std::max(paper.shown, 0) : 0;
  const std::string path = PicturePath(name);
  if (!WriteBackgroundPicture(path, picture)) return;  // said there; the old picture stays
  bool set = false;
  std::string error;
  switch (paper.setter->way) {
    case SetterWay::Commands: set = RunCommands(SetterCommands(path), path); break;
    case SetterWay::KeepRunning: set = RunKeptProgram(SetterCommands(path)[0], path); break;
    case SetterWay::RootPixmap:
      set = X11SetRootPicture(ScreenPicture(picture), paper.width, paper.height, error);
      if (!set) SayFailure("cannot set the X11 root window's background: " + error + "; the picture is " + path);
      break;
  }
  if (!set) return;
  paper.lastFailure.clear();
  // The desktop shows the new name now: the old picture can go.
  if (paper.setter->alternates) {
    if (paper.shown >= 0 && paper.shown != name) unlink(PicturePath(paper.shown).c_str());
    paper.shown = name;
  }
}

void StopWallpaper() {
  EndProgram(paper.keptPid);
  paper.keptPid = 0;
  ReleaseLock(paper.lock);
}
