// Parameter interpreter: the keyword table that applies one parameter in
// g.paramText to the settings, the number hidden in a parameter, and the
// SHOWZONE listing.
#pragma once
#include <string_view>

#include "driver/state.h"

// Applies the keyword parameter in g.paramText (read, never changed). Every
// row of the keyword table is tested in order; a parameter may match several.
void InterpretParameter();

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
