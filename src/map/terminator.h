// Day/night terminator: paints the day-lit side into the day/night plane on
// rectangular maps (row spans, fixed or floating point) and polar maps
// (traced line and flood fill).
#pragma once
#include <cstdint>

// The sun as a reversed map (REV) is painted: round its antipode, the
// latitude mirrored.
inline void ReverseSun(double& sunLat, double& sunLon) {
  sunLon += 180;
  sunLat = -sunLat;
}

// Sets colour bit 3 of every day-lit pixel of a rectangular map, row by row,
// for the sun at sunLat, sunLon (reversed: ReverseSun first); fastMode
// selects the fixed-point form. Returns early when a key arrives.
void DrawDaylightRectangular(double sunLat, double sunLon, bool reversed, bool fastMode);

// Traces the terminator of a polar map into plane 3 and fills the sunlit
// side (reversed as above). A key arriving during the trace ends it without
// a fill.
void DrawDaylightPolar(double sunLat, double sunLon, bool reversed);

// Forgets the row sines kept from the last floating-point rectangular
// terminator (start of a run).
void ResetTerminator();

// The screen spans x1..x2 (inclusive, one or two) of the day-lit stretch
// west..east of a rectangular map's row, split where the stretch leaves the
// map's longitude window; returns how many.
int DaylightRowSpans(double west, double east, int16_t spans[2][2]);
