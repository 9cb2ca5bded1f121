// Time zones: zone offsets and names at an instant, ZONE and TZONE definitions, lookup by name.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/tz.h"
#include "time/calendar.h"

// A named time zone with one daylight period.
struct ZoneRecord {
  std::string zoneKey;       // lookup name (at most 7 characters)
  std::string standardName;  // shown outside the daylight period
  std::string daylightName;  // shown inside the daylight period
  double standardOffset;     // hours east of universal time
  double daylightOffset;     // hours east of universal time in daylight
  DayNumber daylightStart;   // first instant of the daylight period (UT)
  DayNumber daylightEnd;     // last instant of the daylight period (UT)
  std::string tzLocation;    // tz database location (as typed) when the zone follows tz rules, else empty
  TzHandle tzHandle = 0;     // tzLocation's rules once looked up; 0 before, -1 when unreadable
  TzPeriod tzPeriod = {};    // the period of tzLocation found last (empty before the first)
};

// zoneTable holds entries 0..kMaxZones: room for every tz location of the
// shipped places (some 330) and the user's own.
constexpr int kMaxZones = 512;

// The zones: the table that ZONE and TZONE fill, the PC clock's zone and the
// display zone (one instance, zones).
struct ZoneState {
  ZoneRecord zoneTable[kMaxZones + 1];  // entry 0 is "GMT"
  int16_t zoneCount;                    // entries 1..zoneCount are defined
  ZoneRecord pcZone;                    // zone of the PC clock
  ZoneRecord displayZone;               // zone in which times are shown
  double pcZoneOffset;                  // days, offset of pcZone from UT (set by each display pass)
  bool tableFullSaid;                   // the warning that the table is full has been given
};
extern ZoneState zones;

// Every zone record and count back to empty (start-up then sets entry 0).
void ClearZones();

// Offset of zone z from universal time at d (universal time), in days. A zone
// that follows tz database rules (tzLocation set) gives the offset in force
// at d and keeps the period it found in z; otherwise its daylight period
// (both ends included) decides.
double ZoneOffset(ZoneRecord& z, DayNumber d);

// Name of zone z at d (universal time), at most 7 characters; tz zones as
// ZoneOffset.
std::string ZoneName(ZoneRecord& z, DayNumber d);

// Reads the rules of a tz zone not yet looked up and fills its names,
// offsets and daylight period with those of the PC clock's current year.
// Nothing for other zones. Rules that cannot be read leave GMT figures.
void ResolveZone(ZoneRecord& z);

// ZONE key name offset [name2 offset2 start end]: defines or replaces entry
// key (upper-cased) of zones.zoneTable. text as typed, keyword included. A new
// key in a full table defines nothing (said once on standard error).
void DefineZone(std::string_view text);

// TZONE key [Area/Location]: defines or replaces entry key as a zone that
// follows the tz database rules of the location (the system's own zone when
// none is given). Touches no file for a location given: its rules are read at
// the zone's first look-up (ResolveZone), where a location the database does
// not know is said once and leaves GMT figures.
void DefineTzZone(std::string_view text);

// Index 1..zones.zoneCount of the zone named by text (after a leading "PCZONE"),
// or 0 (the "GMT" entry) when none matches. The zone found is resolved
// (ResolveZone), so its later look-ups read no file.
int16_t FindZone(std::string_view text);
