// The legend's lines and the places' local times as texts: what the display
// pass writes on the screen and a picture drawn at a size shows, one copy.
#pragma once
#include <cstddef>
#include <string>

struct PlaceRecord;

// A number as the legend writes it: fixed point, 2 decimals, right-aligned
// in 7 characters (wider when needed).
std::string LegendNumber(double value);

// Lines the legend mode in force shows: 0 (NONE), 1 (TIME, SUN) or 2 (FULL).
int LegendLineCount();

// Builds legend line line (0 the lower, the only one of TIME and SUN; 1 the
// upper line of FULL) into g.legendText, from the pass's time and sun values.
void BuildLegendText(int line);

// The local time text of a place, "hh:mm", and for a named zone a blank and
// the zone's name in force, into text (at most capacity characters, not
// terminated); returns its length. Reads the pass's legend and universal time.
size_t PlaceTimeText(const PlaceRecord& place, char* text, size_t capacity);
