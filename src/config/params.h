// Parameter interpreter: the keyword table that applies one parameter to the
// settings, the number hidden in a parameter, and the SHOWZONE listing.
#pragma once
#include <string_view>

#include "time/calendar.h"

constexpr size_t kParamTextMax = 80;  // characters of a keyword parameter that count

// Applies the keyword parameter paramText, of which only the first
// kParamTextMax characters count. Every row of the keyword table is tested
// in order; a parameter may match several.
void InterpretParameter(std::string_view paramText);

// True when paramText (its first kParamTextMax characters) passes the test
// of a keyword, exact or prefix; false when InterpretParameter would leave
// every setting as it was.
bool IsKeywordParameter(std::string_view paramText);

// One line on standard error: paramText, from where (such as "on the command
// line"), is no keyword and was ignored.
void ReportIgnoredParameter(std::string_view paramText, std::string_view where);

// The number hidden in a parameter: its "-", "." and digit characters read
// as one real; 0.0 when they do not form a valid number.
double ExtractNumber(std::string_view text);

// The instant of an EQUI parameter: fields 2..7 read as year, month, day,
// hour, minute and second (universal time), a year below 100 taken as 2000-2045
// for 0..45 and 1946-1999 for 46..99.
DayNumber EquinoxInstant(std::string_view line);

// SHOWZONE: zoneTable entries 0..zoneCount, then pcZone and displayZone, one
// line each on the text console.
void ListZones();
