// Grid lines and labels: latitude and longitude lines over ocean and land,
// labelled on rectangular maps, circles and meridians on polar maps.
#pragma once
#include <cstdint>
#include <string>

// Where grid lines and their labels go, in pixels of the 640x350 screen (a
// picture at a size scales them): a latitude line only on rows
// kGridTopMargin..maxY - kGridBottomMargin, a meridian only on columns
// kGridSideMargin..maxX - kGridSideMargin; latitude labels kGridLabelInset
// from the side edges, kGridLabelRaise above their line; meridian labels at
// y kGridLabelInset, kGridLabelShift right of centred on their line.
constexpr int kGridTopMargin = 4;
constexpr int kGridBottomMargin = 5;
constexpr int kGridSideMargin = 17;
constexpr int kGridLabelInset = 1;
constexpr int kGridLabelRaise = 3;
constexpr int kGridLabelShift = 2;
constexpr double kPolarGridReach = 0.3;  // polar lines reach 30 % of the map's range beyond its outer circle
constexpr int kGridColour = 6;           // the grid's feature colour
constexpr int kGridLabelColour = 15;     // its labels' colour

// The first latitude line's value plus one spacing: the lines are this
// value less 1, 2, ... spacings.
double GridLatitudeStart(double spacing);
// The first meridian's value less one spacing, for a window starting at low:
// the meridians are this value plus 1, 2, ... spacings.
double GridLongitudeStart(double low, double spacing);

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
