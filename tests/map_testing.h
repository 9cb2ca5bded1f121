// Shared set-up for the map tests: a cleared program state, the graphics
// device in graphics mode, and map file fixtures written to a temp folder.
#pragma once
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "graphics/graphics.h"
#include "map/mapfile.h"
#include "map/projection.h"
#include "time/trig.h"

// Program state, trig tables and a blank graphics screen (page 0 drawn and
// shown), with no key pending.
inline void SetUpMapTest() {
  ClearSettings();
  BuildTrigTables();
  SetGraphicsDefaults();
  gd.graphicsActive = false;
  gd.pagesRecorded = false;
  gd.fullColourMap = false;
  std::memcpy(screenPalette, kInitialScreenPalette, sizeof screenPalette);
  SwitchScreen(1, {});
  std::memset(gd.planes, 0, sizeof gd.planes);
  gd.comparePlanes = 15;
  gd.planeMask = 15;
  SetCombineMode(0);
  proj = MapProjection{};
  ResetMapFileState();
  keyTailMark = KeyTail();
}

// Sets the projection of a map with these bounds and its window.
inline void UseMap(double top, double bottom, double west, double east, bool polar = false) {
  proj = MapProjection{};
  proj.topLat = top;
  proj.bottomLat = bottom;
  proj.westLon = west;
  proj.eastLon = east;
  proj.isPolar = polar;
  proj.wrapLow = east > 180 ? west : -180;
  proj.wrapHigh = east > 180 ? west + 360 : 180;
  ComputeMapScales();
}

// Fills the drawing page with one colour on all planes.
inline void PaintPage(int colour) { FillPageColour(gd.drawPage, colour, 15); }

// Gives pixel (x, y) of the drawing page colour c, whatever the state.
inline void SetPixel(int x, int y, int c) {
  for (int k = 0; k < 4; ++k) {
    uint8_t& b = gd.planes[gd.drawPage][k][y * 80 + x / 8];
    uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
    b = (c >> k) & 1 ? (b | bit) : (b & ~bit);
  }
}

inline bool Lit(int x, int y) { return (PixelColour(gd.drawPage, x, y) & 8) != 0; }

// ---- Map file fixtures --------------------------------------------------

// Run-length codes a plane as a map writer does: runs of 0 and 255, other
// bytes single, the last token ending exactly at the plane's length.
inline std::vector<uint8_t> EncodePlane(const uint8_t* plane, int n) {
  std::vector<uint8_t> out;
  for (int i = 0; i < n;) {
    uint8_t b = plane[i];
    if (b == 0 || b == 255) {
      int run = 1;
      while (i + run < n && run < 255 && plane[i + run] == b) ++run;
      out.push_back(b);
      out.push_back(static_cast<uint8_t>(run));
      i += run;
    } else {
      out.push_back(b);
      ++i;
    }
  }
  return out;
}

// A plane block: header, coded data, filler to whole records. packedLength
// is the true one unless given.
inline std::vector<uint8_t> PlaneBlock(uint16_t unpackedLength, const std::vector<uint8_t>& data,
                                       int packedLength = -1) {
  uint16_t packed = packedLength >= 0 ? static_cast<uint16_t>(packedLength)
                                      : static_cast<uint16_t>(data.size() + 4);
  std::vector<uint8_t> block = {static_cast<uint8_t>(unpackedLength),
                                static_cast<uint8_t>(unpackedLength >> 8),
                                static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8)};
  block.insert(block.end(), data.begin(), data.end());
  while (block.size() % kRecordSize) block.push_back(0xEE);
  return block;
}

// A trailer of sixteen fields; a field's length byte is its text's length
// unless lengths gives another.
inline std::vector<uint8_t> Trailer(const std::vector<std::string>& fields,
                                    const std::vector<int>& lengths = {}) {
  std::vector<uint8_t> t(kTrailerSize, 0);
  for (size_t k = 0; k < fields.size() && k < 16; ++k) {
    const std::string& f = fields[k];
    int length = k < lengths.size() && lengths[k] >= 0 ? lengths[k] : static_cast<int>(f.size());
    t[k * 8] = static_cast<uint8_t>(length);
    for (size_t i = 0; i < f.size() && i < 7; ++i) t[k * 8 + 1 + i] = static_cast<uint8_t>(f[i]);
  }
  return t;
}

// Trailer fields of a rectangular map with a colour code and a title.
inline std::vector<std::string> MapFields(std::string projection, std::string top,
                                          std::string bottom, std::string west, std::string east,
                                          std::string colourCode = "00",
                                          std::vector<std::string> title = {"Test", "Map", ""}) {
  std::vector<std::string> f(16);
  f[0] = projection;
  f[1] = top;
  f[2] = bottom;
  f[3] = west;
  f[4] = east;
  f[12] = colourCode;
  f[13] = title[0];
  f[14] = title[1];
  f[15] = title[2];
  return f;
}

// The four planes of a 640x350 picture (colour number per pixel).
inline std::vector<std::vector<uint8_t>> PlanesOf(const std::vector<uint8_t>& colours) {
  std::vector<std::vector<uint8_t>> planes(4, std::vector<uint8_t>(28000, 0));
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x)
      for (int k = 0; k < 4; ++k)
        if ((colours[y * 640 + x] >> k) & 1) planes[k][y * 80 + x / 8] |= 0x80 >> (x % 8);
  return planes;
}

// A whole map file of a picture and a trailer.
inline std::vector<uint8_t> MapFileBytes(const std::vector<uint8_t>& colours,
                                         const std::vector<uint8_t>& trailer) {
  std::vector<uint8_t> bytes;
  for (const auto& plane : PlanesOf(colours)) {
    auto block = PlaneBlock(28000, EncodePlane(plane.data(), 28000));
    bytes.insert(bytes.end(), block.begin(), block.end());
  }
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  return bytes;
}

// A temp folder made the current folder for the life of a test, so that
// map files written there are found first.
struct TempFolder {
  std::filesystem::path path;
  std::filesystem::path previous;
  TempFolder() {
    previous = std::filesystem::current_path();
    path = std::filesystem::temp_directory_path() /
           ("dg_map_test_" + std::to_string(getpid()) + "_" + std::to_string(counter()++));
    std::filesystem::create_directories(path);
    std::filesystem::current_path(path);
  }
  ~TempFolder() {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(path);
  }
  static int& counter() {
    static int n = 0;
    return n;
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};
