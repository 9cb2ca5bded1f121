// Map image file layout: run-length coded bit planes in 128-byte records and the text trailer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int mapWidth = 640;                      // screen pixels per row
constexpr int mapHeight = 350;                     // screen rows
constexpr int planeRowBytes = mapWidth / 8;        // 80 bytes to a row, leftmost pixel in bit 7
constexpr int planeBytes = planeRowBytes * mapHeight;  // 28000 bytes of one decoded plane
constexpr int recordBytes = 128;                   // the file is read in records of this size
constexpr int trailerFields = 16;                  // 8-byte text fields of the trailer
constexpr int trailerFieldChars = 7;               // characters after a field's length byte

using Plane = std::vector<uint8_t>;

// The text fields of a map trailer, by their meaning (fields 5..11 stay empty).
struct MapTrailerText {
    std::string projection;                        // "POLAR", anything else is rectangular
    std::string topLat, bottomLat, westLon, eastLon;  // decimal text
    std::string colourCode;                        // 2..7 characters; "!0" asks for recolouring
    std::array<std::string, 3> title;              // three words of at most 7 characters
};

// A map file taken apart: four decoded planes and the sixteen trailer fields.
struct DecodedMap {
    std::array<Plane, 4> planes;
    std::array<std::string, trailerFields> fields;
};

// Token stream for the bytes of a plane: runs of 0 and of 255 as (value, count) pairs of at most
// 255, every other byte as itself. The last token ends exactly at the last byte.
std::vector<uint8_t> EncodePlane(const Plane& plane);

// Decodes tokens until `unpackedLength` bytes are out. Fails when the data ends first or a run
// passes `unpackedLength`.
bool DecodePlane(const uint8_t* data, size_t size, size_t unpackedLength, Plane& out);

// One plane block: unpackedLength and packedLength (little-endian), the tokens, zero filler up to
// whole records.
std::vector<uint8_t> PackPlaneBlock(const Plane& plane);

// The 128-byte trailer record. Fails (with a reason) when a field is longer than 7 characters.
bool MakeTrailer(const MapTrailerText& text, std::array<uint8_t, recordBytes>& record, std::string& error);

// The whole file: four plane blocks and the trailer.
bool BuildMapFile(const std::array<Plane, 4>& planes, const MapTrailerText& text,
                  std::vector<uint8_t>& file, std::string& error);

// Takes a map file apart, checking its block headers, its tokens and its length.
bool ParseMapFile(const std::vector<uint8_t>& file, DecodedMap& map, std::string& error);

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
