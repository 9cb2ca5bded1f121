// Tz database: the local-time rules of tz locations, read from the system's
// TZif files (zoneinfo) the first time a location is asked for.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Seconds since 1970-01-01 00:00:00 universal time. Every second below
// kTzEnd is an instant; it falls in exactly one period of a location's rules.
using TzSeconds = int64_t;
constexpr TzSeconds kTzBeginning = INT64_MIN;  // start of a period open to the past
constexpr TzSeconds kTzEnd = INT64_MAX;        // end of a period open to the future

constexpr size_t kTzAbbreviationSize = 8;  // abbreviation buffer: 7 characters and NUL

// A stretch of time [start, end) with one offset and one abbreviation.
struct TzPeriod {
  TzSeconds start;                         // first second of the period
  TzSeconds end;                           // first second after it
  int32_t offset;                          // seconds east of universal time
  bool daylight;                           // daylight (summer) time
  char abbreviation[kTzAbbreviationSize];  // NUL-terminated, cut to 7 characters
};

// Index of a location's rules in the service's table; 0 names none.
using TzHandle = int32_t;

// ---------------------------------------------------------------------------
// [SECTION] Locations
// ---------------------------------------------------------------------------

// name as the tz database spells it ("america/new_york" gives
// "America/New_York"), or empty when the system has no such zone file. Looks
// at the folder only; reads no zone file.
std::string TzLocationName(std::string_view name);

// The system's own zone: TZ when set (a location, optionally ":" or a
// zoneinfo path before it, or a POSIX rule such as "EST5EDT,M3.2.0,M11.1.0"),
// else the zone /etc/localtime names, else "UTC". A TZ the tz database does
// not know is said once on standard error.
std::string TzSystemLocation();

// Handle of the rules of location (a tz database name in any letters, or a
// name from TzSystemLocation), reading its file at the first call for it; 0
// when its file cannot be read or is no valid zone file (said once on
// standard error), or when the database has no such zone: then *unknown (when
// given) is set, and saying so is the caller's.
TzHandle TzOpen(std::string_view location, bool* unknown = nullptr);

// The period of the rules h (not 0) that holds instant t. Touches no file and
// takes nothing from the heap.
TzPeriod TzPeriodAt(TzHandle h, TzSeconds t);

// Offset in seconds east of universal time of the system's own zone
// (TzSystemLocation) at t: the local clock's zone. Its rules are read at the
// first call; later calls touch no file and take nothing from the heap.
int32_t TzSystemOffsetAt(TzSeconds t);

// ---------------------------------------------------------------------------
// [SECTION] Rules and the zone-file reader (outside input)
// ---------------------------------------------------------------------------

// One local time type of a zone file or a POSIX rule.
struct TzType {
  int32_t offset;                          // seconds east of universal time
  bool daylight;                           // daylight (summer) time
  char abbreviation[kTzAbbreviationSize];  // NUL-terminated, cut to 7 characters
};

// When a POSIX rule's daylight time starts or ends: a date rule and a local time.
struct TzRuleDate {
  char kind;     // 'J' Julian day 1..365 without 29 February, 'D' day 0..365, 'M' month/week/weekday
  int16_t day;   // day for 'J' and 'D', weekday 0 (Sunday) .. 6 for 'M'
  int8_t month;  // 1..12 for 'M'
  int8_t week;   // 1..5 for 'M' (5 = the last)
  int32_t time;  // seconds after local midnight, -167 h .. 167 h
};

// The POSIX rule for instants after the last transition (a zone file's footer).
struct TzPosixRule {
  bool present;       // a rule is given
  bool hasDaylight;   // a daylight time follows the standard one
  TzType standard;    // standard time
  TzType daylightTime;  // daylight time (when hasDaylight)
  TzRuleDate start;   // start of daylight time, in local standard time
  TzRuleDate end;     // end of daylight time, in local daylight time
};

// All rules of one location.
struct TzRules {
  std::vector<TzSeconds> transitions;  // instants of change, ascending
  std::vector<uint8_t> transitionType;  // index into types of the time from each transition on
  std::vector<TzType> types;            // at least one; types[0] holds before the first transition
  TzPosixRule footer;                   // holds after the last transition
};

// Reads a TZif file (version 1, or the 64-bit part of version 2 and later
// with its footer). False when the data is not a well-formed zone file. A
// last change at kTzEnd, which no instant reaches, is left out (with the
// footer that would follow it).
bool ParseTzFile(const uint8_t* data, size_t size, TzRules& rules);

// Reads a POSIX TZ rule ("CET-1CEST,M3.5.0,M10.5.0/3", "<+0545>-5:45").
// False when text is not one.
bool ParsePosixRule(std::string_view text, TzPosixRule& rule);

// The period of rules that holds instant t.
TzPeriod RulesPeriodAt(const TzRules& rules, TzSeconds t);
