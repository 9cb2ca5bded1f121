// Map image files: four run-length-coded planes and a text trailer, loaded
// into the drawing page together with the map's projection and colours.
#pragma once
#include <cstdint>
#include <string>

#include "graphics/graphics.h"
#include "platform/platform.h"

constexpr int kTrailerSize = 128;      // one record of sixteen 8-byte text fields

// Trailer field numbers.
enum TrailerFieldIndex {
  kProjectionField = 0,   // "POLAR" for the polar projection
  kTopField = 1,          // latitude of the top edge (rectangular) or as the projection says
  kBottomField = 2,       // latitude of the bottom edge
  kWestField = 3,         // longitude of the left edge
  kEastField = 4,         // longitude of the right edge
  kColourCodeField = 12,  // the map's colour code ("!0", "xN", ...)
  kFirstTitleField = 13,  // three title words in fields 13..15
};
constexpr int kMaxStagingSize = 64000; // largest heap staging buffer
constexpr int kVideoStagingEnd = 32767; // staged blocks end just below this page offset

// State of the map loader across loads.
struct MapFileState {
  uint8_t firstMapLoad;     // no map load has happened yet (starts 1)
  uint8_t frameOn;          // the one-pixel screen frame is drawn (starts 1)
  Palette savedMapPalette;  // palette in force before the first map with its own colours
  // For pictures drawn at any size (kept only with --size):
  std::string fileName;     // the map file of the last load ("Map4.EGA"), empty without a map
  std::string label;        // the SHOWMN label drawn by the last load, empty when none
  uint8_t havePlanes;       // planes holds the last load's map image
  uint8_t planes[4][kPlaneBytes];  // the map image as decoded (colour code applied), before grid and places
};

// The map loader state.
extern MapFileState mapFile;

// Sets the loader state to its start values (start-up and tests).
void ResetMapFileState();

// Field k (0..15) of a trailer: the length byte (0..7 used) and its text.
// A length above 7 runs on into the following fields, up to the end of the
// record; fieldLength reports the length byte as stored.
std::string TrailerField(const uint8_t* trailer, int k, int* fieldLength = nullptr);

// Decodes the run-length plane data of one block (data, dataLength bytes,
// after the 4-byte header) into plane (capacity bytes), stopping after the
// token that reaches unpackedLength. Never writes past capacity or reads past
// dataLength. Returns the number of bytes written.
int DecodePlane(const uint8_t* data, int dataLength, uint8_t* plane, int capacity,
                int unpackedLength);

// The SHOWMN label: the map number, and with a trailer (a map was read) a
// blank and the three title words run together unless one is overlong; at
// most 30 characters.
std::string MapLabel(int mapNumber, const uint8_t* trailer);

// Heap staging: size from the free memory (64000, M - 1024 rounded down to
// 16, or 0 at 4000 bytes and less) and reserves it. buffer gets the memory.
void ChooseStagingArea(uint8_t*& buffer, uint16_t& size);

// Decodes the four planes of the open map file into the drawing page and
// reads the trailer record.
void ReadMapImage(DataFile& file, uint8_t* trailer);

// Loads map mapNumber (or the no-map page), sets the projection, colours,
// palette, label and frame.
void LoadMap();
