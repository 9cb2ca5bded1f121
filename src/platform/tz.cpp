// Tz database: TZif zone files and POSIX TZ rules read into transition
// tables, and the period in force at an instant, one location at a time.
//
// [SECTION] Calendar arithmetic
// [SECTION] POSIX rules
// [SECTION] TZif files
// [SECTION] Periods
// [SECTION] Locations and the service's table
#include "platform/tz.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/backend.h"
#include "platform/platform.h"

namespace {

constexpr TzSeconds kSecondsPerDay = 86400;
constexpr int32_t kSecondsPerHour = 3600;
constexpr int kDaysPerWeek = 7;
constexpr int kThursday = 4;                        // weekday of 1970-01-01 (0 = Sunday)
constexpr int32_t kMaxRuleTime = 167 * 3600;        // a rule time stays within a week
constexpr int32_t kMaxPosixOffset = 24 * 3600 + 59 * 60 + 59;
constexpr int32_t kMinFileOffset = -89999;          // zone file offsets: above -25 h
constexpr int32_t kMaxFileOffset = 93599;           // and below 26 h
constexpr int32_t kDefaultRuleTime = 2 * 3600;      // a rule date without a time: 02:00
constexpr size_t kMinAbbreviation = 3;              // POSIX names have at least 3 characters
constexpr size_t kMaxFileSize = 1 << 20;            // no zone file comes near this
constexpr size_t kHeaderSize = 44;                  // magic, version, 15 reserved, six counts
// Instants beyond this many seconds (about 95 000 years) keep the standard
// time of a rule, so the calendar arithmetic below never overflows.
constexpr TzSeconds kRuleHorizon = 3000000000000LL;

// ---------------------------------------------------------------------------
// [SECTION] Calendar arithmetic (proleptic Gregorian, days since 1970-01-01)
// ---------------------------------------------------------------------------

TzSeconds FloorDiv(TzSeconds a, TzSeconds b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days from 1970-01-01 to year y, month m (1..12), day d.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yearOfEra = y - era * 400;
  const int64_t dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The year that holds day number days (days since 1970-01-01).
int64_t YearOfDays(int64_t days) {
  days += 719468;
  const int64_t era = FloorDiv(days, 146097);
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  return yearOfEra + era * 400 + (mp >= 10);
}

int DaysInMonth(int64_t y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// ---------------------------------------------------------------------------
// [SECTION] POSIX rules: std offset [dst [offset] [,start[/time],end[/time]]]
// ---------------------------------------------------------------------------

// Reads characters of text from at while they are digits; false when none.
bool ReadNumber(std::string_view text, size_t& at, int32_t& value, int32_t limit) {
  size_t first = at;
  int64_t v = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    v = v * 10 + (text[at++] - '0');
    if (v > limit) return false;
  }
  value = static_cast<int32_t>(v);
  return at > first;
}

// [+-]hh[:mm[:ss]] in seconds, hours at most maxHours.
bool ReadClockTime(std::string_view text, size_t& at, int32_t& seconds, int32_t maxHours) {
  int sign = 1;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) sign = text[at++] == '-' ? -1 : 1;
  int32_t h = 0, m = 0, s = 0;
  if (!ReadNumber(text, at, h, maxHours)) return false;
  if (at < text.size() && text[at] == ':') {
    ++at;
    if (!ReadNumber(text, at, m, 59)) return false;
    if (at < text.size() && text[at] == ':') {
      ++at;
      if (!ReadNumber(text, at, s, 59)) return false;
    }
  }
  seconds = sign * (h * kSecondsPerHour + m * 60 + s);
  return true;
}

// A name: letters, or "<" letters, digits, "+" and "-" ">"; cut to 7 characters.
bool ReadZoneName(std::string_view text, size_t& at, char (&name)[kTzAbbreviationSize]) {
  size_t first = at, last;
  if (at < text.size() && text[at] == '<') {
    first = ++at;
    while (at < text.size() && text[at] != '>') {
      const char c = text[at];
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-') return false;
      ++at;
    }
    if (at >= text.size()) return false;
    last = at++;
  } else {
    while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at]))) ++at;
    last = at;
  }
  if (last - first < kMinAbbreviation) return false;
  const size_t n = std::min(last - first, kTzAbbreviationSize - 1);
  std::memcpy(name, text.data() + first, n);
  name[n] = '\0';
  return true;
}

// Jn, n or Mm.w.d, then an optional /time.
bool ReadRuleDate(std::string_view text, size_t& at, TzRuleDate& date) {
  date = TzRuleDate{};
  int32_t v = 0;
  if (at < text.size() && text[at] == 'J') {
    ++at;
    if (!ReadNumber(text, at, v, 365) || v < 1) return false;
    date.kind = 'J';
    date.day = static_cast<int16_t>(v);
  } else if (at < text.size() && text[at] == 'M') {
    ++at;
    int32_t month = 0, week = 0, weekday = 0;
    if (!ReadNumber(text, at, month, 12) || month < 1) return false;
    if (at >= text.size() || text[at++] != '.') return false;
    if (!ReadNumber(text, at, week, 5) || week < 1) return false;
    if (at >= text.size() || text[at++] != '.') return false;
    if (!ReadNumber(text, at, weekday, 6)) return false;
    date.kind = 'M';
    date.month = static_cast<int8_t>(month);
    date.week = static_cast<int8_t>(week);
    date.day = static_cast<int16_t>(weekday);
  } else {
    if (!ReadNumber(text, at, v, 365)) return false;
    date.kind = 'D';
    date.day = static_cast<int16_t>(v);
  }
  date.time = kDefaultRuleTime;
  if (at < text.size() && text[at] == '/') {
    ++at;
    if (!ReadClockTime(text, at, date.time, kMaxRuleTime / kSecondsPerHour)) return false;
  }
  return true;
}

// Day number (since 1970-01-01) of date in year y.
int64_t RuleDay(const TzRuleDate& date, int64_t y) {
  const int64_t jan1 = DaysFromCivil(y, 1, 1);
  switch (date.kind) {
    case 'J': return jan1 + date.day - 1 + (IsLeap(y) && date.day >= 60 ? 1 : 0);
    case 'D': return jan1 + date.day;
    default: break;
  }
  const int64_t first = DaysFromCivil(y, date.month, 1);
  const int firstWeekday = static_cast<int>((first % kDaysPerWeek + kDaysPerWeek + kThursday) % kDaysPerWeek);
  int64_t day = first + (date.day - firstWeekday + kDaysPerWeek) % kDaysPerWeek + kDaysPerWeek * (date.week - 1);
  while (day >= first + DaysInMonth(y, date.month)) day -= kDaysPerWeek;
  return day;
}

// The instant (universal time) at which date falls in year y, its local
// time read with offset.
TzSeconds RuleInstant(const TzRuleDate& date, int64_t y, int32_t offset) {
  return RuleDay(date, y) * kSecondsPerDay + date.time - offset;
}

// ---------------------------------------------------------------------------
// [SECTION] TZif files (RFC 8536)
// ---------------------------------------------------------------------------

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
int64_t Be64(const uint8_t* p) {
  return static_cast<int64_t>((uint64_t{Be32(p)} << 32) | uint64_t{Be32(p + 4)});
}

// The counts of a header, in file order.
struct TzCounts {
  uint32_t isUt, isStd, leap, time, type, chars;
};

bool ReadHeader(const uint8_t* data, size_t size, size_t at, char& version, TzCounts& c) {
  if (size < kHeaderSize || at > size - kHeaderSize || std::memcmp(data + at, "TZif", 4) != 0) return false;
  version = static_cast<char>(data[at + 4]);
  const uint8_t* p = data + at + 20;
  c = TzCounts{Be32(p), Be32(p + 4), Be32(p + 8), Be32(p + 12), Be32(p + 16), Be32(p + 20)};
  return c.type != 0 && c.chars != 0 && (c.isUt == 0 || c.isUt == c.type) &&
         (c.isStd == 0 || c.isStd == c.type);
}

size_t BlockSize(const TzCounts& c, size_t timeSize) {
  return size_t{c.time} * (timeSize + 1) + size_t{c.type} * 6 + c.chars +
         size_t{c.leap} * (timeSize + 4) + c.isStd + c.isUt;
}

// Reads the data block at data[at] with times of timeSize bytes.
bool ReadBlock(const uint8_t* data, const TzCounts& c, size_t timeSize, TzRules& rules) {
  rules.transitions.resize(c.time);
  rules.transitionType.resize(c.time);
  rules.types.resize(c.type);
  const uint8_t* p = data;
  for (uint32_t i = 0; i < c.time; ++i, p += timeSize) {
    rules.transitions[i] = timeSize == 8 ? Be64(p) : static_cast<int32_t>(Be32(p));
    if (i > 0 && rules.transitions[i] <= rules.transitions[i - 1]) return false;
  }
  for (uint32_t i = 0; i < c.time; ++i, ++p) {
    if (*p >= c.type) return false;
    rules.transitionType[i] = *p;
  }
  const uint8_t* chars = p + size_t{c.type} * 6;
  for (uint32_t i = 0; i < c.type; ++i, p += 6) {
    const int32_t offset = static_cast<int32_t>(Be32(p));
    if (offset < kMinFileOffset || offset > kMaxFileOffset || p[4] > 1 || p[5] >= c.chars) return false;
    TzType& type = rules.types[i];
    type.offset = offset;
    type.daylight = p[4] != 0;
    const char* name = reinterpret_cast<const char*>(chars + p[5]);
    const size_t room = c.chars - p[5];
    const size_t length = strnlen(name, room);
    if (length == room) return false;  // the name has no end within the names
    const size_t n = std::min(length, kTzAbbreviationSize - 1);
    std::memcpy(type.abbreviation, name, n);
    type.abbreviation[n] = '\0';
  }
  // Leap-second records and the standard/UT indicators do not change local time.
  return true;
}

// ---------------------------------------------------------------------------
// [SECTION] Periods
// ---------------------------------------------------------------------------

TzPeriod PeriodOf(const TzType& type, TzSeconds start, TzSeconds end) {
  TzPeriod period{start, end, type.offset, type.daylight, {}};
  std::memcpy(period.abbreviation, type.abbreviation, kTzAbbreviationSize);
  return period;
}

// A change of a POSIX rule: daylight time starts or ends.
struct RuleChange {
  TzSeconds at;   // instant of the change
  bool daylight;  // daylight time from then on
};

// The changes of the years year - around .. year + around, in order; an end
// before a start at the same instant, so a daylight time that runs all year
// has no gap. Returns their number.
int RuleChanges(const TzPosixRule& rule, int64_t year, int around, RuleChange* changes) {
  int n = 0;
  for (int64_t y = year - around; y <= year + around; ++y) {
    changes[n++] = {RuleInstant(rule.end, y, rule.daylightTime.offset), false};
    changes[n++] = {RuleInstant(rule.start, y, rule.standard.offset), true};
  }
  // Insertion sort: the changes come nearly in order.
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0; --j) {
      const RuleChange& a = changes[j - 1];
      const RuleChange& b = changes[j];
      if (a.at < b.at || (a.at == b.at && a.daylight <= b.daylight)) break;
      std::swap(changes[j - 1], changes[j]);
    }
  return n;
}

// The period of a POSIX rule that holds t.
TzPeriod RulePeriodAt(const TzPosixRule& rule, TzSeconds t) {
  if (!rule.hasDaylight) return PeriodOf(rule.standard, kTzBeginning, kTzEnd);
  if (t > kRuleHorizon) return PeriodOf(rule.standard, kRuleHorizon + 1, kTzEnd);
  if (t < -kRuleHorizon) return PeriodOf(rule.standard, kTzBeginning, -kRuleHorizon);
  // The changes of the years around t. A year's change may lie up to
  // kChangeSpill outside it (rule times up to 167 h, offsets, day 365), so
  // the changes of years near..near hold every change from kChangeSpill
  // after their first day to kChangeSpill before the day after them. The
  // changes of t's year and its neighbours mostly hold t between two of them
  // in that stretch; else three years either side do (a change before t
  // comes at most from two years before t's, one after it from two after).
  constexpr int kNear = 1, kWide = 3;
  constexpr TzSeconds kChangeSpill = kMaxRuleTime + 2 * kSecondsPerDay;
  RuleChange changes[2 * (2 * kWide + 1)];
  const int64_t year = YearOfDays(FloorDiv(t, kSecondsPerDay));
  int last = -1, n = 0;
  for (int around : {kNear, kWide}) {
    n = RuleChanges(rule, year, around, changes);
    last = -1;
    while (last + 1 < n && changes[last + 1].at <= t) ++last;
    const TzSeconds heldFrom = DaysFromCivil(year - around, 1, 1) * kSecondsPerDay + kChangeSpill;
    const TzSeconds heldTo = DaysFromCivil(year + around + 1, 1, 1) * kSecondsPerDay - kChangeSpill;
    if (last >= 0 && last + 1 < n && changes[last].at >= heldFrom && changes[last + 1].at <= heldTo) break;
  }
  // Cut at the horizons, where the standard time beyond them takes over, so
  // that the periods on either side meet and none overlaps another.
  const TzSeconds start = std::max(last >= 0 ? changes[last].at : kTzBeginning, -kRuleHorizon);
  const TzSeconds end = std::min(last + 1 < n ? changes[last + 1].at : kTzEnd, kRuleHorizon + 1);
  const bool daylight = last >= 0 ? changes[last].daylight : !changes[0].daylight;
  return PeriodOf(daylight ? rule.daylightTime : rule.standard, start, end);
}

}  // namespace

bool ParsePosixRule(std::string_view text, TzPosixRule& rule) {
  rule = TzPosixRule{};
  size_t at = 0;
  int32_t west = 0;
  if (!ReadZoneName(text, at, rule.standard.abbreviation) ||
      !ReadClockTime(text, at, west, kMaxPosixOffset / kSecondsPerHour))
    return false;
  rule.standard.offset = -west;
  rule.present = true;
  if (at == text.size()) return true;
  if (!ReadZoneName(text, at, rule.daylightTime.abbreviation)) return false;
  rule.hasDaylight = true;
  rule.daylightTime.daylight = true;
  rule.daylightTime.offset = rule.standard.offset + kSecondsPerHour;
  if (at < text.size() && text[at] != ',') {
    if (!ReadClockTime(text, at, west, kMaxPosixOffset / kSecondsPerHour)) return false;
    rule.daylightTime.offset = -west;
  }
  if (at == text.size()) {
    // No dates given: the rule POSIX systems assume (second Sunday in March
    // to the first Sunday in November).
    return ParsePosixRule(std::string(text) + ",M3.2.0,M11.1.0", rule);
  }
  if (text[at++] != ',' || !ReadRuleDate(text, at, rule.start)) return false;
  if (at >= text.size() || text[at++] != ',' || !ReadRuleDate(text, at, rule.end)) return false;
  return at == text.size();
}

bool ParseTzFile(const uint8_t* data, size_t size, TzRules& rules) {
  rules = TzRules{};
  char version = 0;
  TzCounts c{};
  if (!ReadHeader(data, size, 0, version, c)) return false;
  size_t at = kHeaderSize;
  size_t timeSize = 4;
  if (version >= '2') {
    // Skip the 32-bit part; the 64-bit part and the footer follow it.
    const size_t skip = BlockSize(c, 4);
    if (skip > size - at) return false;
    at += skip;
    if (!ReadHeader(data, size, at, version, c)) return false;
    at += kHeaderSize;
    timeSize = 8;
  }
  const size_t block = BlockSize(c, timeSize);
  if (block > size - at || !ReadBlock(data + at, c, timeSize, rules)) return false;
  at += block;
  if (timeSize == 4) return true;
  // Footer: "\n" rule "\n"; an empty rule leaves the last type in force.
  if (at >= size || data[at] != '\n') return false;
  const uint8_t* close = static_cast<const uint8_t*>(std::memchr(data + at + 1, '\n', size - at - 1));
  if (close == nullptr) return false;
  const std::string_view footer(reinterpret_cast<const char*>(data + at + 1), close - (data + at + 1));
  if (!footer.empty() && !ParsePosixRule(footer, rules.footer)) return false;
  // A change at the end of time never comes (every period ends before
  // kTzEnd, so no instant reaches it): the time before it holds to the end,
  // and the footer, which would follow it, never applies.
  if (!rules.transitions.empty() && rules.transitions.back() == kTzEnd) {
    rules.transitions.pop_back();
    rules.transitionType.pop_back();
    rules.footer = TzPosixRule{};
  }
  return true;
}

TzPeriod RulesPeriodAt(const TzRules& rules, TzSeconds t) {
  const std::vector<TzSeconds>& times = rules.transitions;
  if (times.empty() && rules.footer.present) return RulePeriodAt(rules.footer, t);
  if (times.empty()) return PeriodOf(rules.types[0], kTzBeginning, kTzEnd);
  if (t < times.front()) return PeriodOf(rules.types[0], kTzBeginning, times.front());
  // The last transition at or before t.
  const size_t i = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
  const TzType& type = rules.types[rules.transitionType[i]];
  if (i + 1 < times.size()) return PeriodOf(type, times[i], times[i + 1]);
  if (!rules.footer.present) return PeriodOf(type, times[i], kTzEnd);
  TzPeriod period = RulePeriodAt(rules.footer, t);
  period.start = std::max(period.start, times[i]);
  return period;
}

// ---------------------------------------------------------------------------
// [SECTION] Locations and the service's table
// ---------------------------------------------------------------------------

namespace {

constexpr const char* kZoneInfoFolder = "/usr/share/zoneinfo";  // TZDIR overrides it
constexpr const char* kLocalTimeLink = "/etc/localtime";
constexpr const char* kUniversalLocation = "UTC";
constexpr const char* kUniversalRule = "UTC0";
constexpr size_t kMaxLocationLength = 255;
// Files of the zoneinfo folder that are no zones (names with a "." are none either).
constexpr const char* kNotZones[] = {"leapseconds", "posixrules", "localtime"};

// One location's rules, read at its first use.
struct TzEntry {
  std::string location;  // name as given to TzOpen
  TzRules rules;         // transitions, types and footer
};

// What TzOpen found for one location name.
struct TzOpened {
  TzHandle handle = 0;   // 0: no rules
  bool unknown = false;  // the database has no zone of this name
};

struct TzService {
  std::vector<TzEntry> entries;                       // handle h is entries[h - 1]
  std::unordered_map<std::string, TzOpened> handles;  // location -> what was found
  bool unknownTzSaid = false;                         // the unknown TZ was reported
  TzHandle systemHandle = -1;                         // the system zone's rules; -1 before the first use
  TzPeriod systemPeriod = {0, 0, 0, false, {}};       // the system zone's period found last
  std::string openFolder;                             // the zoneinfo folder held open, or empty
  int openFolderFd = -1;                              // its descriptor; zone files open relative to it
};

TzService tz;

std::string ZoneInfoFolder() {
  const char* dir = std::getenv("TZDIR");
  return dir != nullptr && *dir != '\0' ? dir : kZoneInfoFolder;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return UpperChar(x) == UpperChar(y);
         });
}

// The parts of a location name, when it can name a zone file: letters,
// digits, "_", "+" and "-" between single "/"; no "." anywhere.
bool SplitLocation(std::string_view name, std::vector<std::string_view>& parts) {
  if (name.empty() || name.size() > kMaxLocationLength) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '+' && c != '-' && c != '/') return false;
  size_t from = 0;
  while (from <= name.size()) {
    size_t to = name.find('/', from);
    if (to == std::string_view::npos) to = name.size();
    if (to == from) return false;
    parts.push_back(name.substr(from, to - from));
    from = to + 1;
  }
  for (const char* other : kNotZones)
    if (SameLetters(name, other)) return false;
  return true;
}

// The entry of folder spelled like part regardless of case, or empty.
std::string EntryLike(const std::string& folder, std::string_view part) {
  std::string found;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir))
      if (SameLetters(e->d_name, part)) {
        found = e->d_name;
        break;
      }
    closedir(dir);
  }
  return found;
}

// A descriptor of the zoneinfo folder (kept open from the first zone on),
// or AT_FDCWD when it is given relative to the current folder or cannot be
// opened. Opening each zone file relative to it spares the walk down to it.
int ZoneFolderFd(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') return AT_FDCWD;
  if (folder != tz.openFolder) {
    if (tz.openFolderFd >= 0) close(tz.openFolderFd);
    tz.openFolder = folder;
    tz.openFolderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  return tz.openFolderFd >= 0 ? tz.openFolderFd : AT_FDCWD;
}

// Reads a zone file whole (see ReadRegularFile). False when no zone file is
// there (why empty: nothing, or a folder of the database such as "Europe")
// and when it cannot serve: then why says why (a named pipe, too large,
// unreadable, empty).
bool ReadZoneFile(int dirFd, const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
  if (!ReadRegularFile(dirFd, path, kMaxFileSize, bytes, &why)) {
    struct stat info {};
    if (fstatat(dirFd, path.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode)) why.clear();
    return false;
  }
  if (bytes.empty()) why = "it is empty";
  return why.empty();
}

// The location behind the /etc/localtime link (the zoneinfo path after
// "zoneinfo/"), else the file itself when it is one, else empty.
std::string LocalTimeLocation() {
  char target[kMaxLocationLength + 64];
  const ssize_t n = readlink(kLocalTimeLink, target, sizeof target - 1);
  if (n > 0) {
    const std::string_view link(target, static_cast<size_t>(n));
    const size_t at = link.find("zoneinfo/");
    if (at != std::string_view::npos) {
      std::string location = TzLocationName(link.substr(at + 9));
      if (!location.empty()) return location;
    }
  }
  return IsRegularFile(kLocalTimeLink) ? kLocalTimeLink : "";
}

// How the rules of a location were found.
enum class RulesFound {
  kRead,        // from its zone file or as a POSIX rule
  kNoSuchFile,  // no zone file has this exact name, and it is no POSIX rule
  kBadFile,     // its zone file cannot be read or is no valid zone file
};

// The rules named by location: a zone file (a location spelled exactly as
// the file, or the local-time file), else a POSIX rule. For a bad file, why
// names it and says what is wrong with it.
RulesFound LoadRules(const std::string& location, TzRules& rules, std::string& why) {
  std::string path;
  bool read = false;
  std::vector<uint8_t> bytes;
  if (location == kLocalTimeLink) {
    path = location;
    read = ReadZoneFile(AT_FDCWD, path, bytes, why);
  } else if (std::vector<std::string_view> parts; SplitLocation(location, parts)) {
    const std::string folder = ZoneInfoFolder();
    path = folder + "/" + location;
    const int folderFd = ZoneFolderFd(folder);
    read = ReadZoneFile(folderFd, folderFd == AT_FDCWD ? path : location, bytes, why);
  }
  if (read && !ParseTzFile(bytes.data(), bytes.size(), rules)) why = "it is no valid zone file";
  if (!why.empty()) why = path + ": " + why;
  if (read) return why.empty() ? RulesFound::kRead : RulesFound::kBadFile;
  TzPosixRule rule;
  if (!ParsePosixRule(location, rule)) return why.empty() ? RulesFound::kNoSuchFile : RulesFound::kBadFile;
  rules = TzRules{};
  rules.types.push_back(rule.standard);
  rules.footer = rule;
  return RulesFound::kRead;
}

}  // namespace

std::string TzLocationName(std::string_view name) {
  std::vector<std::string_view> parts;
  if (!SplitLocation(name, parts)) return "";
  const std::string folder = ZoneInfoFolder();
  if (IsRegularFile(folder + "/" + std::string(name))) return std::string(name);
  // Spelled in other letters: follow the folders part by part.
  std::string path = folder, location;
  for (std::string_view part : parts) {
    const std::string entry = EntryLike(path, part);
    if (entry.empty()) return "";
    path += "/" + entry;
    location += (location.empty() ? "" : "/") + entry;
  }
  return IsRegularFile(path) ? location : "";
}

std::string TzSystemLocation() {
  const char* value = std::getenv("TZ");
  if (value != nullptr && *value != '\0') {
    std::string_view name = value;
    if (name[0] == ':') name.remove_prefix(1);
    const size_t at = name.find("zoneinfo/");
    if (at != std::string_view::npos) name.remove_prefix(at + 9);
    std::string location = TzLocationName(name);
    TzPosixRule rule;
    if (location.empty() && name.find('/') == std::string_view::npos && ParsePosixRule(name, rule))
      location = std::string(name);
    if (!location.empty()) return location;
    if (!tz.unknownTzSaid) {
      tz.unknownTzSaid = true;
      std::string fallback = LocalTimeLocation();
      if (fallback.empty()) fallback = kUniversalLocation;
      ReportWarning("TZ \"" + std::string(value) + "\" is no zone of the tz database; using " + fallback);
    }
  }
  std::string location = LocalTimeLocation();
  if (location.empty()) location = TzLocationName(kUniversalLocation);
  return location.empty() ? kUniversalRule : location;
}

TzHandle TzOpen(std::string_view location, bool* unknown) {
  const std::string key(location);
  auto it = tz.handles.find(key);
  if (it == tz.handles.end()) {
    TzRules rules;
    TzOpened opened;
    std::string why;
    switch (LoadRules(key, rules, why)) {
      case RulesFound::kRead:
        tz.entries.push_back(TzEntry{key, std::move(rules)});
        opened.handle = static_cast<TzHandle>(tz.entries.size());
        break;
      case RulesFound::kNoSuchFile:
        // Spelled in other letters ("america/new_york"): the rules of the
        // file so spelled, shared with that name.
        if (const std::string spelled = TzLocationName(key); !spelled.empty() && spelled != key)
          opened.handle = TzOpen(spelled, &opened.unknown);
        else
          opened.unknown = true;
        break;
      case RulesFound::kBadFile:
        ReportWarning("the tz zone " + key + " cannot be read (" + why + "); its times are universal time");
        break;
    }
    it = tz.handles.emplace(key, opened).first;
  }
  if (unknown != nullptr) *unknown = it->second.unknown;
  return it->second.handle;
}

TzPeriod TzPeriodAt(TzHandle h, TzSeconds t) { return RulesPeriodAt(tz.entries[static_cast<size_t>(h) - 1].rules, t); }

int32_t TzSystemOffsetAt(TzSeconds t) {
  if (tz.systemHandle < 0) tz.systemHandle = TzOpen(TzSystemLocation());
  if (tz.systemHandle == 0) return 0;
  if (t < tz.systemPeriod.start || t >= tz.systemPeriod.end) tz.systemPeriod = TzPeriodAt(tz.systemHandle, t);
  return tz.systemPeriod.offset;
}
