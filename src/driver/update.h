// Display update pass: time, sun, daylight, marker, legend and place times, then the page flip.
#pragma once
#include <string>

// One display pass; gives up early, unshown, when a key arrives.
void UpdateDisplay();

// A number as the legend writes it: fixed point, 2 decimals, right-aligned
// in 7 characters (wider when needed).
std::string LegendNumber(double value);
