// Parameter interpreter: the keyword table that applies one parameter in
// g.paramText to the settings, the number hidden in a parameter, and the
// SHOWZONE listing.
#pragma once
#include <string_view>

// Applies the keyword parameter in g.paramText (read, never changed). Every
// row of the keyword table is tested in order; a parameter may match several.
void InterpretParameter();

// The number hidden in a parameter: its "-", "." and digit characters read
// as one real; 0.0 when they do not form a valid number.
double ExtractNumber(std::string_view text);

// SHOWZONE: zoneTable entries 0..zoneCount, then pcZone and displayZone, one
// line each on the text console.
void ListZones();
