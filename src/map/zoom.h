// Zoom: the catalogue of map files with their bounds, and the tool that
// steps between the maps containing the pointed point.
#pragma once
#include <cstdint>

constexpr int kMaxCatalogue = 200;  // catalogue entries 1..kMaxCatalogue

// One map file found on disk and its bounds from the trailer.
struct MapCatalogueEntry {
  int16_t mapNumber;  // number of the map file, 1..9999
  double topLat;      // trailer field 1
  double bottomLat;   // trailer field 2
  double westLon;     // trailer field 3
  double eastLon;     // trailer field 4
  uint8_t isPolar;    // trailer field 0 is "POLAR"
};

// The catalogue, built at the first use of the tool and kept for the run.
struct ZoomState {
  MapCatalogueEntry mapCatalogue[kMaxCatalogue + 1];  // entries 1..catalogueCount
  int16_t catalogueCount;                             // entries in use
  uint8_t catalogueBuilt;                             // the catalogue exists
};

// The zoom state.
extern ZoomState zoom;

// The number of a map file name "MAP<n>.EGA": the text from the 4th
// character up to the first "." read as a decimal integer; 0 unless it is a
// valid integer with 0 < n < 10000.
int MapNumberOfName(const char* name);

// Fills the catalogue from the "MAP*.EGA" files and sorts it.
void BuildMapCatalogue();

// Exchange sort of entries 1..catalogueCount from the largest latitude range
// to the smallest; equal ranges keep the order this procedure leaves.
void SortMapCatalogue();

// The entry holds the point (lat, lon in degrees).
bool EntryContains(const MapCatalogueEntry& entry, double lat, double lon);

// The Z tool: left click (Ctrl) moves to the next more detailed map holding
// the pointed point, right click (Alt) to the next less detailed one; middle
// button (Escape) ends it with mapNumber set (the caller asks for a full
// redraw). The pointer starts at startLat, startLon (degrees: place slot 1).
void RunZoom(double startLat, double startLon);
