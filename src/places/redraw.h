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

// The picture labels are placed in: the 640x350 screen, or a picture drawn
// at a size. Distances the screen fixes in pixels (the marker's arms, the
// gaps beside it) are scaled by unit.
struct LabelFrame {
  double unit;        // picture pixels per screen pixel (1 on the screen)
  double unitY;       // ... in the vertical gaps above and below a marker: the label font's height over 8
  double left, top;   // the map's smallest coordinates (0 on the screen)
  double maxX, maxY;  // its largest coordinates
  double mapBottom;   // the lowest y labels may reach, above the legend (mapAreaBottom)
  double discX, discY, discR;  // a round map: labels stay inside this disc (discR 0: no disc)
};

// A label placed earlier in the same redraw: its top-left corner and width.
struct LabelBox {
  double x, y, w;
};

// The place at (x, y) leaves room for its marker inside the picture's edge
// and lies above the legend: only such a place is drawn.
bool PlacePointFits(const LabelFrame& frame, double x, double y);

// Finds where the label (w by h) of the place at (x, y) goes: the first of
// the positions of choice (0 automatic: right, left, below, above; 1..4 only
// that one) that stays inside the map area and, when testOverlap, touches
// none of the count earlier labels (each taken as h high). False when none
// fits.
bool FindLabelSpot(const LabelFrame& frame, double x, double y, double w, double h, int choice,
                   const LabelBox* earlier, int count, bool testOverlap, double& lx, double& ly);

// Adds the time space (and for a named zone a blank and its name) to a
// place's label text; returns the characters before the zone name.
int ComposeLabelText(std::string& text, int8_t timeCode, int16_t zoneIndex);

// Where the local time of a label at lx begins: after the name's first
// blank, for a label whose text up to the zone name is timeChars characters
// of charWidth pixels.
double TimeLabelX(double lx, int timeChars, double charWidth);

struct DataFile;
struct LabelRequest;
// Reads the place file and hands each record to placeOne(slot, request, n)
// in order, with the slot (1..4) and the placeTable entry n it was read
// into; placeOne says whether the place was taken, which moves n and the
// slot on. Returns the number of places taken.
int ReadPlacesInOrder(bool (*placeOne)(int slot, const LabelRequest& request, int n, void* context),
                      void* context);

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
