// Place file: reads dgl<map>.dat or dayglobe.dat: the header that sets the
// display zone, and the records with the home place; the full redraw draws them.
#pragma once
#include <cstdint>
#include <string>

#include "platform/platform.h"

constexpr int kMaxPlaces = 300;      // placeTable holds entries 1..kMaxPlaces
constexpr int kPlaceSlots = 4;       // slots 1..4 of the records being read
constexpr size_t kLabelTextMax = 80; // label text of a slot, characters
constexpr size_t kPlaceLineMax = 80; // characters kept of a place-file line

// timeCode values; any other value is an offset from legendTime in quarter hours.
constexpr int8_t kNoTime = -127;        // no local time shown
constexpr int8_t kZoneTime = -99;       // local time of zone zoneIndex
constexpr int8_t kZoneTimeNamed = -98;  // that time followed by the zone's name
// Quarter-hour offsets shown: less than 24 hours behind (so none collides
// with the codes above) and at most 31 hours ahead: -95 .. 124.
constexpr int kLowestTimeOffset = -95;
constexpr int kHighestTimeOffset = 124;

// One drawn place.
struct PlaceRecord {
  int16_t nameX;        // x of the name label's top-left corner
  int16_t labelX;       // x at which the display update writes the local time
  int16_t labelY;       // y of the top edge of the name label and of the time
  uint8_t labelFont;    // font number of label and time: 2, or 0 with E
  uint8_t labelColour;  // colour of marker and label: 7, or 5 with Y
  uint8_t nameLength;   // characters of the label as drawn, time space included
  int8_t timeCode;      // kNoTime, kZoneTime, kZoneTimeNamed or quarter hours
  int16_t zoneIndex;    // zoneTable index for kZoneTime and kZoneTimeNamed
};

// Places of the last full redraw (rebuilt by every DrawPlaces).
struct PlaceState {
  PlaceRecord placeTable[kMaxPlaces + 1];  // entries 1..placeCount, in drawing order
  int16_t placeCount;                      // number of places drawn
  uint8_t placeTimesOn;                    // some drawn place shows a local time
  std::string placeSlotText[kPlaceSlots + 1];  // label texts of slots 1..4
  double placeSlotLat[kPlaceSlots + 1];        // degrees, slots 1..4: the records being read
  double placeSlotLon[kPlaceSlots + 1];        // degrees, slots 1..4
  std::string homeName;                        // the first record's label, at most 20 characters
  double homeLat;                              // radians, north positive
  double homeLon;                              // radians, east positive
};

// The places of the last full redraw.
extern PlaceState places;

// Empties the place table, counts, flags, slots and the home place.
void ClearPlaces();

// Name of the per-map place file: "dgl" + mapNumber + ".dat".
std::string PlaceFileName(int16_t mapNumber);

// Opens the per-map place file, else "dayglobe.dat". Without either: no
// places, no place times, home "nowhere" at slot 1 = 0/0, and false.
bool OpenPlaceFile(DataFile& file);

// Reads the header line: it sets the display zone (and for a fixed offset
// the PC zone). True when the line is the first place record instead; it
// then stays in fieldSplit for ReadPlaceRecord.
bool ReadPlaceHeader(DataFile& file);

// Where a record asks for its label to go.
struct LabelRequest {
  int choice;       // 0 automatic, 1..4 right, left, below, above
  int labelHeight;  // pixels: 8, or 14 in the large font
};

// Reads the next line (or, with lineReady, the one in fieldSplit) as a place
// record into slot (1..4) and placeTable entry n: position, label text,
// font, colour, time code and zone; the first record is also the home place.
LabelRequest ReadPlaceRecord(DataFile& file, int slot, int n, bool firstRecord, bool lineReady);
