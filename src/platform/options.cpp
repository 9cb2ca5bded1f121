// Command line: platform options (taken out) and keyword parameters, --help.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/backend.h"
#include "platform/tz.h"

// Turns the command line into a filled PlatformOptions and a list of keyword parameters, and
// prints the help and version texts. One table of options drives both the parsing and the help,
// while the check of a value is chosen by the option's name. Values are stored one at a time in
// command-line order; rules that join several options run once, after the last argument, because
// options may come in any order. A failure ends the parsing with false and a message in the
// caller's error string, which must be empty when parsing starts. The parser fills the object it
// is handed, whereas the key script and the log read the global defined here.
PlatformOptions platformOptions;

namespace {

// Path: a file or folder name, which may not be empty.
enum class OptionKind : uint8_t { Flag, Text, Path, Number, Instant, Duration };

struct OptionRow {
  // An empty name marks a help line that continues the row above; it can't match an argument,
  // since those looked up start with "--".
  const char* name;
  // Decides whether ParseCommandLine takes a value and whether an empty one is refused. Beyond
  // Flag and Path the kinds are treated alike there; the value itself is checked in ApplyOption.
  OptionKind kind;
  // Also completes the "needs a value" message, so a row that takes a value should have it filled
  // in.
  const char* argument;  // shown in --help
  const char* meaning;
};

// The platform options, in the order --help lists them.
constexpr OptionRow kOptionTable[] = {
    {"--headless", OptionKind::Flag, "", "no window: screens in memory, console text to standard output, keys only from --keys"},
    {"--tty", OptionKind::Flag, "", "run in the terminal (the default with no display when run in one)"},
    {"--at", OptionKind::Instant, "YYYY-MM-DDTHH:MM:SS", "the PC clock starts at this instant; it runs on in the window and terminal, stands still headless"},
    {"--local-clock", OptionKind::Flag, "", "the PC clock reads local time, its zone named by PCZONE (for example PCZONELOCAL); default: the system clock in UTC"},
    {"--keys", OptionKind::Text, "SCRIPT", "keys to type: characters, \\n, {enter} {esc} {bs} {f1} {up} {down} {left} {right}"},
    {"", OptionKind::Flag, "", "  {home} {end} {ctrl-left} {ctrl-right} {ctrl-up} {ctrl-down}, {ctrl} {alt} toggle,"},
    {"", OptionKind::Flag, "", "  {mouse X Y B} mouse at X,Y with buttons B, {pass} wait one display pass"},
    {"--snapshot", OptionKind::Path, "FILE.png", "at the end, write the picture shown as a PNG (a GIF for FILE.gif)"},
    {"--frames", OptionKind::Number, "N", "headless time-lapse: N pictures from --at (or now) on, --step apart,"},
    {"", OptionKind::Flag, "", "  as numbered PNGs (--snapshot day-%03d.png) or one GIF (--snapshot day.gif)"},
    {"--step", OptionKind::Duration, "DURATION", "time between time-lapse pictures: 30s, 15m, 1h, 1d"},
    {"--size", OptionKind::Text, "WxH", "headless pictures W x H pixels (64..16384 a side), drawn sharp from vectors"},
    {"--log", OptionKind::Path, "FILE", "transcript of console lines and graphics-screen texts"},
    {"--data", OptionKind::Path, "DIR", "the data folder (else $DAYGLOBE_DATA, else the installed or shipped one)"},
    {"--fps", OptionKind::Number, "N", "at most N display passes a second (default 20, 0 = unpaced)"},
    {"--scale", OptionKind::Number, "N", "window size 640N x 480N (at most what fits the screen)"},
    {"--smooth", OptionKind::Flag, "", "window: scale the picture smoothly (default: crisp, each pixel a block)"},
    {"--fullscreen", OptionKind::Flag, "", "full screen"},
    {"--every", OptionKind::Duration, "DURATION", "headless: write the --snapshot picture now and at every multiple of DURATION"},
    {"", OptionKind::Flag, "", "  of the clock (10s at least), until SIGTERM or SIGINT"},
    {"--wallpaper", OptionKind::Flag, "", "the desktop's background: --every 5m (or the --every given) at the screen's size"},
    {"", OptionKind::Flag, "", "  into $XDG_CACHE_HOME/dayglobe, set on GNOME, Cinnamon, MATE, KDE, sway or plain X11"},
    {"--wallpaper-command", OptionKind::Path, "CMD", "--wallpaper runs the program CMD with the picture's path instead (no shell)"},
    {"--root", OptionKind::Flag, "", "the live window drawn into the X root window, display only (SIGTERM ends it)"},
    {"--window-id", OptionKind::Text, "ID", "the same into the X window ID (decimal or 0x hex; xscreensaver: $XSCREENSAVER_WINDOW)"},
    {"--version", OptionKind::Flag, "", "program name, version and the data folder in use"},
    {"--help", OptionKind::Flag, "", "this text"},
};

// The keyword parameters in brief (the parameter interpreter's table order).
constexpr const char* kKeywordSummary[][2] = {
    {"NORM REV LIGHT DARK", "screen style: normal, reversed, all light, all dark"},
    {"HELP ?", "show the help screen"},
    {"MAPn NOMAP MAINMAP", "choose map file Mapn.EGA, no map, the main map"},
    {"NOLINE LINEn", "no grid; grid lines every n degrees (20 when n < 1)"},
    {"SHOWLL HIDELL", "grid numbers on or off"},
    {"SHOWCH HIDECH PS2BUG", "show or hide the picture being rebuilt; PS/2 video fix"},
    {"NORAM USERAM", "map decoding in memory or in the spare video page"},
    {"SUNANGLEx", "sun altitude for sunrise and sunset, degrees"},
    {"SHOWMN HIDEMN", "show or hide the map number and title"},
    {"FAST SLOW", "fixed-point or floating-point terminator"},
    {"EQUI...", "instant of an equinox, sharpens the sun's declination"},
    {"ZONE...", "define a time zone"},
    {"PCZONEname", "the zone the PC clock keeps"},
    {"SHOWZONE", "list the time zones"},
    {"CITY NOCITY MARK NOMARK", "place names and place markers on or off"},
    {"SOUND QUIET", "beep on every update or not"},
    {"NOCOPY", "no help screen at start"},
    {"NONE TIME TIMEB SUN FULL", "legend: none, time, time, sun, full"},
    {"CSET", "edit the colour set"},
    {"COLORnxxyy", "colour feature n: night colour xx, day colour yy"},
    {"TZONE key [Area/Location]", "a zone that follows the tz database (no location: the system's zone)"},
    {"PRECISE PLAINSUN", "accurate sun (IAU routines; EQUI does not apply) or the plain polynomials"},
    {"TWILIGHT NOTWILIGHT", "civil, nautical and astronomical twilight bands, lit edge at SUNANGLE"},
    {"MOON NOMOON", "moon marker at the sub-lunar point, showing its phase"},
};

// The keys while running, and in the zoom (Z) and distance (D) tools.
constexpr const char* kKeySummary[][2] = {
    {"F", "rate: hours the shown time moves on at each pass"},
    {"T", "set the shown date and time"},
    {"R", "back to real time"},
    {"Z", "zoom tool: click or Ctrl = closer map, right click or Alt = wider, Esc = done"},
    {"D", "distance tool: click or Ctrl = point 1, right click or Alt = point 2, Esc = done"},
    {"arrows", "in the tools: move the pointer a pixel (Ctrl+arrows, 8 6 2 4: eight pixels)"},
    {"Home End", "in the tools: pointer to the top left or bottom right"},
    {"P", "type keyword parameters"},
    {"F1 ? H", "help screen"},
    {"X Esc", "end"},
};

// The years the clock's calendar covers.
constexpr int kFirstYear = 1945;
// Last year accepted by --at, and the limit for the last picture of a time-lapse.
constexpr int kLastYear = 2099;

// Reads "YYYY-MM-DDTHH:MM:SS" as seconds since 1970-01-01 00:00 (no zone);
// false with a message for text of another shape, an instant that does not
// exist or a year outside the calendar.
bool ParseInstant(const std::string& text, int64_t& seconds, std::string& error) {
  int year, month, day, hour, minute, second;
  char tail;
  // The shape message is set in advance, so the early returns below need only return false; later
  // failures overwrite it and success clears it.
  error = "--at wants YYYY-MM-DDTHH:MM:SS, not \"" + text + "\"";
  // The length test comes first: it makes the fixed indexes here and in the digit loop, up to 18,
  // valid.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
      text[13] != ':' || text[16] != ':')
    return false;
  // sscanf alone would take a sign or a leading blank as part of a number, such as "+5" for a
  // month; demanding a digit at each of these places rules that out and keeps the fields from
  // being negative.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
    if (text[i] < '0' || text[i] > '9') return false;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour,
                  &minute, &second, &tail) != 6)
    return false;
  // The calendar type accepts any numbers, and ok() then tells whether the date exists: 2023-02-29
  // fails, 2024-02-29 passes.
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{unsigned(month)},
                                         std::chrono::day{unsigned(day)}};
  if (!date.ok()) {
    error = "--at " + text + ": no such date";
    return false;
  }
  // Only the upper ends need a test, as the digits can't give a negative number. A leap second
  // written as :60 is refused.
  if (hour > 23 || minute > 59 || second > 59) {
    error = "--at " + text + ": no such time of day";
    return false;
  }
  if (year < kFirstYear || year > kLastYear) {
    error = "--at " + text + ": the calendar runs from " + std::to_string(kFirstYear) + " to " +
            std::to_string(kLastYear);
    return false;
  }
  // Days are counted from 1970-01-01 and are negative before it: 1969-12-31T23:59:59 gives -1 *
  // 86400 + 86399 = -1.
  const auto days = std::chrono::sys_days{date}.time_since_epoch().count();
  seconds = int64_t(days) * 86400 + hour * 3600 + minute * 60 + second;
  // Needed because the message was set in advance: CheckTimeLapse later takes a non-empty error as
  // a failure.
  error.clear();
  return true;
}

// One unit of a --step duration.
struct DurationUnit {
  // Compared exactly, so "15M" is not a duration.
  char letter;
  int64_t seconds;
};
constexpr DurationUnit kDurationUnits[] = {{'s', 1}, {'m', 60}, {'h', 3600}, {'d', 86400}};
// 3660 days, so "3660d" is the longest accepted duration in days. ParseDuration applies the limit
// to --every as well as --step.
constexpr int64_t kLongestStep = 366 * int64_t(86400) * 10;  // ten years

// Reads a duration such as "15m": a whole number and one unit letter.
bool ParseDuration(const std::string& text, int64_t& seconds) {
  // At least one digit and the unit, at most seven digits. The largest product, 9999999 * 86400,
  // stays far inside 64 bits, so the loop needs no overflow test.
  if (text.size() < 2 || text.size() > 8) return false;
  int64_t count = 0;
  for (size_t i = 0; i + 1 < text.size(); i++) {
    if (text[i] < '0' || text[i] > '9') return false;
    count = count * 10 + (text[i] - '0');
  }
  for (const DurationUnit& unit : kDurationUnits)
    if (unit.letter == text.back()) {
      // Written before the range is checked, so the caller must not use it after a false return:
      // "0s" stores 0 and fails.
      seconds = count * unit.seconds;
      return seconds > 0 && seconds <= kLongestStep;
    }
  return false;
}

// Reads a picture size "WxH" (or "W*H"): two whole numbers of at most five digits.
bool ParseSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find_first_of("xX*");
  // Both numbers must be present and have at most five digits, which keeps atoi within int. For
  // "3840x2160" x is 4, leaving 9 - 4 - 1 = 4 digits for the height.
  if (x == std::string::npos || x == 0 || x + 1 >= text.size() || x > 5 || text.size() - x - 1 > 5) return false;
  // True also for an empty string; the length tests above have already refused an empty side. A
  // second separator, as in "10x20x30", fails here because it lands in the height.
  auto digits = [](const std::string& t) { return t.find_first_not_of("0123456789") == std::string::npos; };
  const std::string w = text.substr(0, x), h = text.substr(x + 1);
  if (!digits(w) || !digits(h)) return false;
  // Zero and other sizes out of range still pass here; CheckPictureSize refuses them.
  width = std::atoi(w.c_str());
  height = std::atoi(h.c_str());
  return true;
}

// A --size within the sides and the memory a picture may take; else false
// with the reason.
bool CheckPictureSize(int width, int height, std::string& error) {
  const std::string asked = std::to_string(width) + "x" + std::to_string(height);
  if (width < kSmallestPictureSide || height < kSmallestPictureSide || width > kLargestPictureSide ||
      height > kLargestPictureSide) {
    error = "--size " + asked + ": each side must be " + std::to_string(kSmallestPictureSide) + " to " +
            std::to_string(kLargestPictureSide) + " pixels";
    return false;
  }
  // Widened to 64 bits before multiplying, so the product can't overflow int. Sides that are each
  // allowed can still be too large together, hence this second test.
  const int64_t bytes = int64_t(width) * height * kPictureBytesPerPixel;
  if (bytes > kLargestPictureBytes) {
    char need[32];
    // The need is shown as a multiple of the limit, which the message calls 1 GB.
    std::snprintf(need, sizeof need, "%.1f", double(bytes) / double(kLargestPictureBytes));
    error = "--size " + asked + " would need " + need + " GB to draw; at most 1 GB (" +
            std::to_string(kLargestPictureBytes / kPictureBytesPerPixel / 1000000) + " million pixels)";
    return false;
  }
  return true;
}

// Reads a whole number without a sign, at most six digits, so 999999 is the largest and atoi can't
// overflow. An empty text is refused.
bool ParseCount(const std::string& text, int& value) {
  if (text.empty() || text.size() > 6) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  value = std::atoi(text.c_str());
  return true;
}

// Stores the value of one option; false with a message when it is bad.
bool ApplyOption(const std::string& name, const std::string& value, PlatformOptions& options,
                 bool& wantHelp, std::string& error) {
  // The name has already been found in kOptionTable. A name without a branch here would be
  // accepted and have no effect, so a new table row needs a branch too. --headless and --tty set
  // the same field, so the later one wins.
  if (name == "--headless") options.frontend = Frontend::Headless;
  else if (name == "--tty") options.frontend = Frontend::Terminal;
  else if (name == "--local-clock") options.localClock = true;
  else if (name == "--fullscreen") options.fullscreen = true;
  else if (name == "--smooth") options.smooth = true;
  else if (name == "--help") wantHelp = true;
  else if (name == "--version") options.wantVersion = true;
  else if (name == "--wallpaper") options.wallpaper = true;
  else if (name == "--wallpaper-command") options.wallpaperCommand = value;
  else if (name == "--root") options.rootWindow = true;
  else if (name == "--window-id") return ParseWindowId(value, options.windowId, error);
  else if (name == "--every") {
    if (!ParseDuration(value, options.everySeconds)) {
      error = "--every wants a whole number and a unit s, m, h or d (for example 5m), not \"" + value + "\"";
      return false;
    }
  }
  else if (name == "--step") {
    if (!ParseDuration(value, options.stepSeconds)) {
      error = "--step wants a whole number and a unit s, m, h or d (for example 15m), not \"" + value + "\"";
      return false;
    }
  }
  else if (name == "--keys") {
    // Parsed only to refuse a bad script while the command line is read; the items are dropped and
    // the text is kept, which LoadKeyScript parses again into the script that is played.
    std::vector<ScriptItem> items;
    if (!ParseKeyScript(value, items, error)) return false;
    options.keys = value;
  } else if (name == "--size") {
    if (!ParseSize(value, options.sizeWidth, options.sizeHeight)) {
      error = "--size wants WIDTHxHEIGHT in pixels (for example 3840x2160), not \"" + value + "\"";
      return false;
    }
    // Sizes that pass are non-zero, which lets CheckTimeLapse take a width above 0 as the sign
    // that --size was given.
    if (!CheckPictureSize(options.sizeWidth, options.sizeHeight, error)) return false;
  } else if (name == "--snapshot") options.snapshotPath = value;
  else if (name == "--log") options.logPath = value;
  else if (name == "--data") options.dataDir = value;
  else if (name == "--at") {
    if (!ParseInstant(value, options.atUnixSeconds, error)) return false;
    // Kept apart from the seconds because 0 is itself a valid instant, 1970-01-01T00:00:00.
    options.haveAt = true;
  } else if (name == "--fps" || name == "--scale" || name == "--frames") {
    // The three count options share one parser; the conditional at the end picks the field that
    // receives the number.
    int n;
    if (!ParseCount(value, n)) {
      error = name + " wants a whole number, not \"" + value + "\"";
      return false;
    }
    // Zero frames stands for "no time-lapse" in CheckTimeLapse, so a typed 0 would otherwise be
    // ignored without a word. For --fps 0 has a meaning and is let through.
    if (name == "--frames" && n < 1) {
      error = "--frames must be at least 1, not " + value;
      return false;
    }
    (name == "--fps" ? options.fps : name == "--scale" ? options.scale : options.frames) = n;
  }
  return true;
}

// The picture formats --snapshot writes, known by the name's ending (any case).
constexpr const char* kSnapshotEndings[] = {".png", ".gif"};

// A snapshot (or time-lapse) name ends in .png or .gif, so the file holds
// what its name says.
bool CheckSnapshotName(const std::string& path, std::string& error) {
  // An empty path means that --snapshot was not given, as an empty value is refused earlier.
  if (path.empty()) return true;
  // The last four characters, or the whole name if it is shorter; without the min the subtraction
  // would wrap round. "day.GIF" gives ".GIF", folded to ".gif" below.
  std::string ending = path.substr(path.size() - std::min<size_t>(path.size(), 4));
  for (char& c : ending) c = char(std::tolower(uint8_t(c)));
  for (const char* known : kSnapshotEndings)
    if (ending == known) return true;
  error = "--snapshot writes a PNG or a GIF: name it FILE.png or FILE.gif, not \"" + path + "\"";
  return false;
}

// The options that only make sense together: a time-lapse runs headless and
// names its pictures with --snapshot; so do pictures at a size.
bool CheckTimeLapse(PlatformOptions& options, std::string& error) {
  // The --size rules come first and apply with or without --frames.
  if (options.sizeWidth > 0) {
    if (options.frontend == Frontend::Window || options.frontend == Frontend::Terminal) {
      error = "--size makes headless pictures; leave out --tty";
      return false;
    }
    // --wallpaper is let through without a snapshot name, since it has its own place for the
    // picture.
    if (options.snapshotPath.empty() && !options.wallpaper) {
      error = "--size needs --snapshot FILE.png (or a time-lapse's --snapshot NAME)";
      return false;
    }
    options.frontend = Frontend::Headless;
  }
  if (options.frames == 0) {
    if (options.stepSeconds != 0) error = "--step belongs to a time-lapse: add --frames N";
    // Relies on error being empty on entry: with no time-lapse the result is simply whether a
    // message is there.
    return error.empty();
  }
  if (options.frontend == Frontend::Window || options.frontend == Frontend::Terminal) {
    error = "--frames makes pictures headless; leave out --tty";
    return false;
  }
  // Set only after the test above, which could no longer see a conflicting choice otherwise.
  options.frontend = Frontend::Headless;
  if (options.stepSeconds == 0) {
    error = "--frames needs --step DURATION (for example --step 15m)";
    return false;
  }
  if (options.snapshotPath.empty()) {
    error = "--frames needs --snapshot NAME-%03d.png or --snapshot NAME.gif";
    return false;
  }
  // A GIF holds all pictures in one file and needs no frame number, so the pattern is asked only
  // of PNG names. This guards the name's use as a number format.
  if (!TimeLapseIsGif(options.snapshotPath) && !ValidFrameNamePattern(options.snapshotPath)) {
    error = "a time-lapse PNG name holds one %d or %0Nd (N up to 9) for the frame number and no other %, not \"" +
            options.snapshotPath + "\"";
    return false;
  }
  if (!options.haveAt) {
    // The pictures follow from the instant the run starts, not from the
    // seconds the writing takes.
    const std::time_t now = std::time(nullptr);
    // An instant from --at is a clock reading without a zone. With --local-clock the system time
    // is therefore shifted to local time: at an offset of 7200, 10:00 UTC becomes 12:00.
    const long offset = options.localClock ? TzSystemOffsetAt(now) : 0;
    options.atUnixSeconds = int64_t(now) + offset;
    options.haveAt = true;
  }
  // The last picture stays in the calendar, as --at does.
  using namespace std::chrono;
  // The first picture is at the start itself, so N pictures span N - 1 steps: 24 at 1h from
  // 2099-12-31T00:00:00 end at 23:00. The cast keeps the product in 64 bits; the limits on count
  // and step keep it from overflowing.
  const int64_t last = options.atUnixSeconds + int64_t(options.frames - 1) * options.stepSeconds;
  // The first second after the calendar, 2100-01-01T00:00:00, so a last picture exactly there is
  // already too late.
  const int64_t calendarEnd =
      duration_cast<seconds>(sys_days{year{kLastYear + 1} / 1 / 1}.time_since_epoch()).count();
  if (last >= calendarEnd) {
    error = "the time-lapse would run past " + std::to_string(kLastYear) +
            ", where the calendar ends: fewer --frames or a shorter --step";
    return false;
  }
  return true;
}

}  // namespace

// Sorts the arguments into options, written "--name value" or "--name=value", and keyword
// parameters, which are appended in order. It stops at the first error; options handled before it
// stay stored, so the caller should drop the result on false.
bool ParseCommandLine(int argc, char** argv, PlatformOptions& options,
                      std::vector<std::string>& parameters, bool& wantHelp,
                      std::string& error) {
  wantHelp = false;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    // Tests only the start of the argument. One with a single dash counts as a keyword parameter.
    if (arg.rfind("--", 0) != 0) {
      parameters.push_back(arg);
      continue;
    }
    std::string value;
    bool haveValue = false;
    // Splits at the first "=", so a value may contain more of them: "--keys=a=b" gives the name
    // "--keys" and the value "a=b".
    if (size_t eq = arg.find('='); eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      haveValue = true;
    }
    // Stays null when no row matches, which is how an unknown option shows.
    const OptionRow* row = nullptr;
    for (const OptionRow& r : kOptionTable)
      if (arg == r.name) row = &r;
    if (!row) {
      error = "unknown option " + arg + " (try --help)";
      return false;
    }
    if (row->kind == OptionKind::Flag) {
      // Tests that a value was given, not its text, so "--tty=" is refused too.
      if (haveValue) {
        error = arg + " takes no value";
        return false;
      }
    } else if (!haveValue) {
      if (i + 1 >= argc) {
        error = arg + " needs a value: " + arg + " " + row->argument;
        return false;
      }
      // Takes the next argument whatever it looks like, even with leading dashes, and steps past
      // it so the loop doesn't read it again.
      value = argv[++i];
    }
    // An empty name (an unset shell variable, say) would quietly write or
    // read nothing.
    if (row->kind == OptionKind::Path && value.empty()) {
      // Text options may be empty: "--keys=" is a script without items.
      error = arg + " needs a value: " + arg + " " + row->argument;
      return false;
    }
    // Applied at once, so a repeated option with a value keeps the last one given.
    if (!ApplyOption(arg, value, options, wantHelp, error)) return false;
  }
  // The order matters: the name's ending is settled before CheckTimeLapse tells GIF from PNG, and
  // CheckBackgroundOptions sees the frontend that CheckTimeLapse may have changed to headless.
  return CheckSnapshotName(options.snapshotPath, error) && CheckTimeLapse(options, error) &&
         CheckBackgroundOptions(options, error);
}

// Prints the three tables in one layout, names padded to 32 columns; a longer name is not cut but
// pushes its text to the right.
void PrintUsage() {
  std::printf("Usage: dayglobe [OPTIONS] [KEYWORD PARAMETERS]\n\n"
              "Dayglobe shows a map of the earth with day and night, kept current.\n\n"
              "Options:\n");
  for (const OptionRow& r : kOptionTable) {
    // The space goes in only before an argument. A continuation row yields an empty left column,
    // so its text lines up under the row above.
    std::string left = std::string(r.name) + (*r.argument ? " " : "") + r.argument;
    std::printf("  %-32s %s\n", left.c_str(), r.meaning);
  }
  std::printf("\nKeyword parameters (any order, case ignored, later ones win):\n");
  for (const auto& k : kKeywordSummary) std::printf("  %-32s %s\n", k[0], k[1]);
  std::printf("\nKeys while running:\n");
  for (const auto& k : kKeySummary) std::printf("  %-32s %s\n", k[0], k[1]);
  // Output to a pipe or file is buffered; the flush hands it over before the function returns.
  std::fflush(stdout);
}

// Prints the version and the folder DataFolder() reports at the time of the call, then flushes as
// PrintUsage does.
void PrintVersion() {
  std::printf("dayglobe %s\ndata folder: %s\n", DG_VERSION, DataFolder().c_str());
  std::fflush(stdout);
}
