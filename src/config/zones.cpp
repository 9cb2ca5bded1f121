// Time zones: zone offsets and names at an instant, ZONE and TZONE definitions, lookup by name.
#include "config/zones.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "config/fields.h"
#include "platform/platform.h"
#include "time/calendar.h"

#if DG_HAVE_DATE_TZ
#define USE_OS_TZDB 1
#include <date/tz.h>
#endif

namespace {

constexpr size_t kMaxZoneName = 7;

// The entry for key: the last defined entry with that key, else a new entry
// (entry 80 again once the table is full).
ZoneRecord& EntryFor(const std::string& key) {
  int found = 0;
  for (int i = 1; i <= g.zoneCount; i++)
    if (g.zoneTable[i].zoneKey == key) found = i;
  if (found == 0) {
    if (g.zoneCount < kMaxZones) g.zoneCount++;
    found = g.zoneCount;
  }
  return g.zoneTable[found];
}

// One date group of a ZONE parameter from field k on: up to six integers
// joined by "/" or ":"; a blank in front of the next field ends the group.
DayNumber ReadDateGroup(int& k) {
  int v[6] = {0, 0, 0, 0, 0, 0};
  for (int n = 0; n < 6 && k <= kMaxFields;) {
    v[n++] = FieldInteger(fieldSplit.fields[k++]);
    if (k > kMaxFields || fieldSplit.fieldSeparators[k] == ' ') break;
  }
  if (v[0] < 100) v[0] = v[0] > 45 ? 1900 + v[0] : 2000 + v[0];
  DateTime dt{static_cast<uint16_t>(v[5]), static_cast<uint16_t>(v[4]), static_cast<uint16_t>(v[3]),
              static_cast<uint16_t>(v[2]), static_cast<uint16_t>(v[1]), static_cast<uint16_t>(v[0])};
  return DateToDayNumber(dt);
}

#if DG_HAVE_DATE_TZ

using Seconds = std::chrono::seconds;
using SysSeconds = date::sys_seconds;

// DayNumber 0.0 is 31 December 1944, 9132 days before 1 January 1970.
constexpr double kUnixDayOfDayZero = -9132.0;
// Instants further out than this are held at its edge (the calendar ends in 2099).
constexpr double kDayNumberLimit = 1.0e6;

SysSeconds ToSysSeconds(DayNumber d) {
  if (!(d > -kDayNumberLimit)) d = -kDayNumberLimit;
  if (d > kDayNumberLimit) d = kDayNumberLimit;
  // Clock instants are whole seconds; rounding absorbs the fraction's error.
  return SysSeconds{Seconds{static_cast<long long>(std::nearbyint((d + kUnixDayOfDayZero) * 86400.0))}};
}

DayNumber ToDayNumber(SysSeconds t) {
  return static_cast<double>(t.time_since_epoch().count()) / 86400.0 - kUnixDayOfDayZero;
}

// The zone of a location, matched exactly and then without regard to case;
// nullptr when the tz database does not know it.
const date::time_zone* LocateZone(const std::string& location) {
  try {
    return date::locate_zone(location);
  } catch (...) {
  }
  try {
    const date::tzdb& db = date::get_tzdb();
    std::string wanted = UpperCase(location);
    for (const date::time_zone& zone : db.zones)
      if (UpperCase(std::string(zone.name())) == wanted) return &zone;
  } catch (...) {
  }
  return nullptr;
}

// The system's own zone: TZ when set (a zone name, optionally ":" or a
// zoneinfo path before it), else the zone of /etc/localtime, else UTC.
const date::time_zone* SystemZone() {
  const char* tz = std::getenv("TZ");
  if (tz != nullptr && *tz != '\0') {
    std::string name = tz;
    if (name[0] == ':') name.erase(0, 1);
    size_t at = name.find("zoneinfo/");
    if (at != std::string::npos) name.erase(0, at + 9);
    return LocateZone(name);
  }
  try {
    return date::current_zone();
  } catch (...) {
  }
  // A system without a zone setting keeps universal time.
  return LocateZone("Etc/UTC");
}

// The tz files hold explicit transitions only up to 2037 (later ones follow
// from a rule the library does not read). Beyond a zone's last transition,
// when that lies in or after 2037, the rules of the latest earlier year that
// starts on the same weekday and has the same length apply: the weekday
// rules of daylight time repeat with the calendar.
// The library ends the last period at the end of its time range.
const SysSeconds kOpenEnd{date::sys_days{date::year{9999} / date::January / 1}};

date::sys_info InfoAt(const date::time_zone& zone, SysSeconds t) {
  using namespace date;
  sys_info info = zone.get_info(t);
  if (info.end < kOpenEnd) return info;
  int last = static_cast<int>(year_month_day{floor<days>(info.begin)}.year());
  int wanted = static_cast<int>(year_month_day{floor<days>(t)}.year());
  if (last < 2037 || wanted <= last) return info;
  sys_days from{year{wanted} / January / 1};
  weekday firstDay{from};
  bool leap = year{wanted}.is_leap();
  int like = last;
  while (weekday{sys_days{year{like} / January / 1}} != firstDay || year{like}.is_leap() != leap) like--;
  auto shift = sys_days{year{like} / January / 1} - from;
  sys_info folded = zone.get_info(t + shift);
  folded.begin -= shift;
  if (folded.end < kOpenEnd) folded.end -= shift;
  return folded;
}

// The period last looked up for each location. Display passes ask for the
// same zones at nearly the same instant over and over, and a period lasts
// months, so most lookups are answered here without searching the database.
struct TzPeriod {
  const date::time_zone* zone;
  date::sys_info info;
  bool haveInfo;
};

std::unordered_map<std::string, TzPeriod>& TzPeriods() {
  static std::unordered_map<std::string, TzPeriod> periods;
  return periods;
}

// The rules in force at d of a tz zone's location; false when it is unknown.
bool TzInfoAt(const std::string& location, DayNumber d, date::sys_info& info) {
  auto& periods = TzPeriods();
  auto it = periods.find(location);
  if (it == periods.end()) {
    const date::time_zone* zone = nullptr;
    try {
      zone = date::locate_zone(location);
    } catch (...) {
      return false;
    }
    it = periods.emplace(location, TzPeriod{zone, {}, false}).first;
  }
  TzPeriod& period = it->second;
  SysSeconds t = ToSysSeconds(d);
  if (!period.haveInfo || t < period.info.begin || t >= period.info.end) {
    period.info = InfoAt(*period.zone, t);
    period.haveInfo = true;
  }
  info = period.info;
  return true;
}

// Standard and daylight names and offsets and the daylight period of year.
void FillYear(ZoneRecord& z, const date::time_zone& zone, int year) {
  using namespace date;
  SysSeconds t{sys_days{date::year{year} / January / 1}};
  SysSeconds yearEnd{sys_days{date::year{year + 1} / January / 1}};
  bool haveStandard = false, haveDaylight = false;
  sys_info first = InfoAt(zone, t);
  while (t < yearEnd) {
    sys_info info = InfoAt(zone, t);
    bool daylight = info.save != std::chrono::minutes{0};
    if (!daylight && !haveStandard) {
      z.standardName = info.abbrev;
      z.standardOffset = static_cast<double>(info.offset.count()) / 3600.0;
      haveStandard = true;
    }
    // The daylight period that begins in this year (a southern summer ends
    // in the next one).
    if (daylight && !haveDaylight && info.begin >= t) {
      z.daylightName = info.abbrev;
      z.daylightOffset = static_cast<double>(info.offset.count()) / 3600.0;
      z.daylightStart = ToDayNumber(info.begin);
      z.daylightEnd = ToDayNumber(info.end);
      haveDaylight = true;
    }
    if (info.end <= t) break;
    t = info.end;
  }
  if (!haveStandard) {
    z.standardName = first.abbrev;
    z.standardOffset = static_cast<double>(first.offset.count()) / 3600.0;
  }
  if (!haveDaylight) {
    z.daylightName = z.standardName;
    z.daylightOffset = z.standardOffset;
    z.daylightStart = 0;
    z.daylightEnd = 0;
  }
  Cut(z.standardName, kMaxZoneName);
  Cut(z.daylightName, kMaxZoneName);
}

#endif

}  // namespace

double ZoneOffset(const ZoneRecord& z, DayNumber d) {
#if DG_HAVE_DATE_TZ
  date::sys_info info;
  if (!z.tzLocation.empty() && TzInfoAt(z.tzLocation, d, info))
    return static_cast<double>(info.offset.count()) / 3600.0 / 24;
#endif
  if (d < z.daylightStart || d > z.daylightEnd) return z.standardOffset / 24;
  return z.daylightOffset / 24;
}

std::string ZoneName(const ZoneRecord& z, DayNumber d) {
#if DG_HAVE_DATE_TZ
  date::sys_info info;
  if (!z.tzLocation.empty() && TzInfoAt(z.tzLocation, d, info)) {
    Cut(info.abbrev, kMaxZoneName);
    return info.abbrev;
  }
#endif
  if (d < z.daylightStart || d > z.daylightEnd) return z.standardName;
  return z.daylightName;
}

void DefineZone(std::string_view text) {
  SplitFields(text);
  std::string key = UpperCase(fieldSplit.fields[2]);
  ZoneRecord& z = EntryFor(key);
  z.zoneKey = key;
  Cut(z.zoneKey, kMaxZoneName);
  z.standardName = fieldSplit.fields[3];
  Cut(z.standardName, kMaxZoneName);
  z.standardOffset = FieldReal(fieldSplit.fields[4]);
  z.daylightName = fieldSplit.fields[5];
  Cut(z.daylightName, kMaxZoneName);
  z.tzLocation.clear();
  if (fieldSplit.fields[5].empty()) {
    z.daylightStart = 0;
    z.daylightEnd = 0;
    z.daylightOffset = z.standardOffset;
    return;
  }
  z.daylightOffset = FieldReal(fieldSplit.fields[6]);
  int k = 7;
  z.daylightStart = ReadDateGroup(k);
  z.daylightEnd = ReadDateGroup(k);
}

void DefineTzZone(std::string_view text) {
#if DG_HAVE_DATE_TZ
  SplitFields(text);
  std::string key = UpperCase(fieldSplit.fields[2]);
  Cut(key, kMaxZoneName);
  if (key.empty()) return;
  // The location's parts were cut apart at "/" like any other fields.
  std::string location;
  for (int k = 3; k <= kMaxFields && !fieldSplit.fields[k].empty(); k++) {
    if (!location.empty()) location += '/';
    location += fieldSplit.fields[k];
  }
  const date::time_zone* zone = location.empty() ? SystemZone() : LocateZone(location);
  if (zone == nullptr) return;
  ZoneRecord& z = EntryFor(key);
  z.zoneKey = key;
  z.tzLocation = std::string(zone->name());
  // Known from now on, so display passes never add to the period table.
  TzPeriods().try_emplace(z.tzLocation, TzPeriod{zone, {}, false});
  try {
    FillYear(z, *zone, ReadClock().year);
  } catch (...) {
    // Outside the library's range the record keeps GMT figures; the rules still apply.
    z.standardName = z.daylightName = "GMT";
    z.standardOffset = z.daylightOffset = 0;
    z.daylightStart = z.daylightEnd = 0;
  }
#else
  (void)text;
#endif
}

int16_t FindZone(std::string_view text) {
  if (text.size() > 6 && text.substr(0, 6) == "PCZONE") text.remove_prefix(6);
  std::string name;
  for (char ch : text)
    if (ch != ' ' && name.size() < kMaxZoneName) name += ch;
  int16_t found = 0;
  for (int i = 1; i <= g.zoneCount; i++)
    if (g.zoneTable[i].zoneKey == name) found = static_cast<int16_t>(i);
  return found;
}
