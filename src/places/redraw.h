// Full redraw: map image, grid and place markers with their labels, the
// picture on both pages; label placement and the drawing of one place.
#pragma once
#include <cstdint>
#include <string>

// Label positions right, left, below and above: a position choice p of 1..4
// tries only the p-th, choice 0 tries all four in this order.
constexpr int kLabelPositions = 4;

// What the full redraw leaves for the display update.
struct RedrawState {
  int16_t mapAreaBottom;    // lowest y labels may reach, above the legend
  uint8_t pageCopyPending;  // the display update still copies page 0 to page 1
  uint8_t pageRecords;      // bits p, 2 + p: the display update's records of page p (times, legend) hold
};

// The redraw state.
extern RedrawState redraw;

// The lowest y that labels may reach under legend mode mode.
int16_t MapAreaBottom(uint8_t legendMode);

// Reads the place file and draws its places in order, each at the first
// label position that fits, until the file or the place table ends. Called by
// RedrawAll after the grid.
void DrawPlaces();

// Loads the map, draws grid and places, copies the picture to page 1 (or
// leaves that to the display update with HIDECH) and returns true. Stops
// after the map image, with false, when a key arrives while it loads.
bool RedrawAll();

// Places the record in slot (1..4) whose placeTable entry n already holds its
// labelFont, labelColour, timeCode and zoneIndex: adds the time space to the
// slot's label text, tries the label positions of choice (0 automatic, 1..4
// right, left, below, above) with label height labelHeight, and draws the
// place at the first position that fits. Returns true when it was drawn.
bool PlaceLabel(int slot, int choice, int labelHeight, int n);

// Draws a place's plus-sign marker (markers) and its label text at
// (labelX, labelY) (labels) in font and colour; nothing within 3 pixels of
// the top and bottom edges or 4 of the side edges.
void DrawPlace(bool markers, bool labels, double lat, double lon, const std::string& text,
               int16_t labelX, int16_t labelY, uint8_t font, uint8_t colour);
