// Time zones: zone offsets and names at an instant, ZONE and TZONE definitions, lookup by name.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/state.h"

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
// key (upper-cased) of g.zoneTable. text as typed, keyword included. A new
// key in a full table defines nothing (said once on standard error).
void DefineZone(std::string_view text);

// TZONE key [Area/Location]: defines or replaces entry key as a zone that
// follows the tz database rules of the location (the system's own zone when
// none is given). Touches no file for a location given: its rules are read at
// the zone's first look-up (ResolveZone), where a location the database does
// not know is said once and leaves GMT figures.
void DefineTzZone(std::string_view text);

// Index 1..g.zoneCount of the zone named by text (after a leading "PCZONE"),
// or 0 (the "GMT" entry) when none matches. The zone found is resolved
// (ResolveZone), so its later look-ups read no file.
int16_t FindZone(std::string_view text);
