// Time zones: zone offsets and names at an instant, ZONE and TZONE definitions, lookup by name.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/state.h"

// Offset of zone z from universal time at d (universal time), in days. A zone
// that follows tz database rules (tzLocation set) gives the offset in force
// at d; otherwise its daylight period (both ends included) decides.
double ZoneOffset(const ZoneRecord& z, DayNumber d);

// Name of zone z at d (universal time), at most 7 characters.
std::string ZoneName(const ZoneRecord& z, DayNumber d);

// ZONE key name offset [name2 offset2 start end]: defines or replaces entry
// key (upper-cased) of g.zoneTable. text as typed, keyword included.
void DefineZone(std::string_view text);

// TZONE key [Area/Location]: defines or replaces entry key as a zone that
// follows the tz database rules of the location (the system's own zone when
// none is given). Its names, offsets and daylight period are those of the PC
// clock's current year. An unknown location defines nothing.
void DefineTzZone(std::string_view text);

// Index 1..g.zoneCount of the zone named by text (after a leading "PCZONE"),
// or 0 (the "GMT" entry) when none matches.
int16_t FindZone(std::string_view text);
