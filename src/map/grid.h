// Grid lines and labels: latitude and longitude lines over ocean and land,
// labelled on rectangular maps, circles and meridians on polar maps.
#pragma once
#include <cstdint>
#include <string>

// Draws the grid of gridSpacing degrees when gridOn is set.
void DrawGrid();

// Colours the ocean and land pixels (colour 1 or 2) of row y from x1 to x2
// with colour 6.
void DrawGridRow(int16_t x1, int16_t y, int16_t x2);

// The same for column x from y1 to y2.
void DrawGridColumn(int16_t x, int16_t y1, int16_t y2);

// A grid label: the value's magnitude rounded (halves to even) and the
// positive or negative hemisphere letter ("8N", "150W").
std::string GridLabel(double value, char positive, char negative);
