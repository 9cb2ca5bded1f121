// Time zones: zone offsets and names at an instant, ZONE and TZONE definitions, lookup by name.
#include "config/zones.h"

#include <cmath>
#include <new>
#include <string>

#include "config/fields.h"
#include "platform/platform.h"
#include "platform/tz.h"
#include "time/calendar.h"

ZoneState zones;

// Rebuilt in place: assigning a fresh record would build the whole table
// (some 100 KB) on the stack first.
void ClearZones() {
  zones.~ZoneState();
  new (&zones) ZoneState{};
}

namespace {

constexpr size_t kMaxZoneName = 7;

// Whether the zone's key is key. The length and the end characters settle
// nearly every other key without comparing the rest: the table of several
// hundred zones is scanned at each definition and each place's look-up.
bool HasKey(const ZoneRecord& z, std::string_view key) {
  const std::string& k = z.zoneKey;
  return k.size() == key.size() && (key.empty() || (k.front() == key.front() && k.back() == key.back())) &&
         std::string_view(k) == key;
}

// Index 1..zones.zoneCount of the last entry with key, or 0.
int LastEntryWithKey(std::string_view key) {
  for (int i = zones.zoneCount; i >= 1; i--)
    if (HasKey(zones.zoneTable[i], key)) return i;
  return 0;
}

// The entry for key: the last defined entry with that key, else a new
// entry; nullptr when the table is full (said once).
ZoneRecord* EntryFor(const std::string& key) {
  int found = LastEntryWithKey(key);
  if (found == 0) {
    if (zones.zoneCount >= kMaxZones) {
      if (!zones.tableFullSaid)
        ReportWarning("the zone table is full (" + std::to_string(kMaxZones) + " zones); " + key +
                      " and later new zones are not defined");
      zones.tableFullSaid = true;
      return nullptr;
    }
    found = ++zones.zoneCount;
  }
  return &zones.zoneTable[found];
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

// DayNumber 0.0 is 31 December 1944, 9132 days before 1 January 1970.
constexpr double kUnixDayOfDayZero = -9132.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kSecondsPerHour = 3600.0;
// Instants further out than this are held at its edge (the calendar ends in 2099).
constexpr double kDayNumberLimit = 1.0e6;
constexpr TzHandle kUnreadable = -1;

TzSeconds ToTzSeconds(DayNumber d) {
  if (!(d > -kDayNumberLimit)) d = -kDayNumberLimit;
  if (d > kDayNumberLimit) d = kDayNumberLimit;
  // Clock instants are whole seconds; rounding absorbs the fraction's error.
  return static_cast<TzSeconds>(std::nearbyint((d + kUnixDayOfDayZero) * kSecondsPerDay));
}

DayNumber ToDayNumber(TzSeconds t) { return static_cast<double>(t) / kSecondsPerDay - kUnixDayOfDayZero; }

DayNumber YearStart(int year) {
  return DateToDayNumber(DateTime{0, 0, 0, 1, 1, static_cast<uint16_t>(year)});
}

// Standard and daylight names and offsets and the daylight period of year,
// as SHOWZONE lists them and label widths use them.
void FillYear(ZoneRecord& z, int year) {
  TzSeconds t = ToTzSeconds(YearStart(year));
  const TzSeconds yearEnd = ToTzSeconds(YearStart(year + 1));
  bool haveStandard = false, haveDaylight = false;
  const TzPeriod first = TzPeriodAt(z.tzHandle, t);
  while (t < yearEnd) {
    const TzPeriod period = TzPeriodAt(z.tzHandle, t);
    if (!period.daylight && !haveStandard) {
      z.standardName = period.abbreviation;
      z.standardOffset = period.offset / kSecondsPerHour;
      haveStandard = true;
    }
    // The daylight period that begins in this year (a southern summer ends
    // in the next one).
    if (period.daylight && !haveDaylight && period.start >= t) {
      z.daylightName = period.abbreviation;
      z.daylightOffset = period.offset / kSecondsPerHour;
      z.daylightStart = ToDayNumber(period.start);
      z.daylightEnd = ToDayNumber(period.end);
      haveDaylight = true;
    }
    if (period.end <= t) break;
    t = period.end;
  }
  if (!haveStandard) {
    z.standardName = first.abbreviation;
    z.standardOffset = first.offset / kSecondsPerHour;
  }
  if (!haveDaylight) {
    z.daylightName = z.standardName;
    z.daylightOffset = z.standardOffset;
    z.daylightStart = 0;
    z.daylightEnd = 0;
  }
}

// The period of a tz zone's rules that holds d, looked up again only when d
// has left the one the record holds; nullptr when the rules cannot be read.
const TzPeriod* TzPeriodFor(ZoneRecord& z, DayNumber d) {
  ResolveZone(z);
  if (z.tzHandle == kUnreadable) return nullptr;
  const TzSeconds t = ToTzSeconds(d);
  if (t < z.tzPeriod.start || t >= z.tzPeriod.end) z.tzPeriod = TzPeriodAt(z.tzHandle, t);
  return &z.tzPeriod;
}

}  // namespace

void ResolveZone(ZoneRecord& z) {
  if (z.tzLocation.empty() || z.tzHandle != 0) return;
  bool unknown = false;
  z.tzHandle = TzOpen(z.tzLocation, &unknown);
  if (z.tzHandle == 0) {
    // Places on this key show GMT: say why (an unreadable file the tz
    // service has said).
    if (unknown)
      ReportWarning("TZONE " + z.zoneKey + ": \"" + z.tzLocation + "\" is no zone of the tz database; its times are universal time");
    z.tzHandle = kUnreadable;
    z.standardName = z.daylightName = "GMT";
    return;
  }
  z.tzPeriod = TzPeriod{};
  FillYear(z, ReadClock().year);
}

double ZoneOffset(ZoneRecord& z, DayNumber d) {
  if (!z.tzLocation.empty())
    if (const TzPeriod* period = TzPeriodFor(z, d)) return period->offset / kSecondsPerDay;
  if (d < z.daylightStart || d > z.daylightEnd) return z.standardOffset / 24;
  return z.daylightOffset / 24;
}

std::string ZoneName(ZoneRecord& z, DayNumber d) {
  if (!z.tzLocation.empty())
    if (const TzPeriod* period = TzPeriodFor(z, d)) return period->abbreviation;
  if (d < z.daylightStart || d > z.daylightEnd) return z.standardName;
  return z.daylightName;
}

void DefineZone(std::string_view text) {
  SplitFields(text);
  std::string key = UpperCase(fieldSplit.fields[2]);
  ZoneRecord* entry = EntryFor(key);
  if (entry == nullptr) return;
  ZoneRecord& z = *entry;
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
  // Kept as typed: the zone file is found and read at the first look-up.
  if (location.empty()) location = TzSystemLocation();
  ZoneRecord* entry = EntryFor(key);
  if (entry == nullptr) return;
  ZoneRecord& z = *entry;
  z = ZoneRecord{};
  z.zoneKey = key;
  z.tzLocation = location;
}

int16_t FindZone(std::string_view text) {
  if (text.size() > 6 && text.substr(0, 6) == "PCZONE") text.remove_prefix(6);
  std::string name;
  for (char ch : text)
    if (ch != ' ' && name.size() < kMaxZoneName) name += ch;
  const auto found = static_cast<int16_t>(LastEntryWithKey(name));
  ResolveZone(zones.zoneTable[found]);
  return found;
}
