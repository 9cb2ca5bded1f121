// Display update pass: time, sun, daylight, marker, legend and place times, then the page flip.
#pragma once
#include <string>

#include "driver/legend.h"  // LegendNumber

// Forgets what the display pass kept of the pages (start of a run).
void ResetDisplayPass();

// The full redraw (RedrawAll); when it finishes, mapDrawn := 1 and the next
// flip shows page 0, on which it drew.
void FullRedraw();

// One display pass; gives up early, unshown, when a key arrives.
void UpdateDisplay();

// Only the clock's next second can change the picture: real time (no rate),
// no tone on each pass, and nothing that blinks.
bool PictureWaitsForClock();

// Gives the pass's texts the room they need, so that no pass allocates;
// start-up calls it once the program state is cleared.
void ReserveDisplayTexts();

