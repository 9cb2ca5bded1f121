// Map image files: plane decoding, staging, the trailer and the map load.
#include "map/mapfile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "config/fields.h"
#include "config/settings.h"
#include "map/projection.h"
#include "map/vectors.h"

MapFileState mapFile = {1, 1, {}, {}, {}, 0, {}};

namespace {

// The heap staging buffer: reserved from the free-memory figure on each load
// and given back at its end.
uint8_t stagingMemory[kMaxStagingSize];

constexpr int kFieldSize = 8;
constexpr int kFieldText = 7;

// The bounds of the whole world, for the first load without a map and for
// files whose bounds have no extent.
void SetWholeWorld() {
  proj.topLat = 90;
  proj.bottomLat = -90;
  proj.westLon = -180;
  proj.eastLon = 180;
  proj.wrapLow = -180;
  proj.wrapHigh = 180;
}

// Largest bound a trailer field holds in plain digits ("9999999").
constexpr double kLargestBound = 1.0e7;

bool SaneBound(double v) { return std::fabs(v) < kLargestBound; }

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Gives the heap staging memory back when the map image has been read, also
// when a read error ends the load early.
struct StagingRelease {
  uint16_t size;  // bytes reserved, 0 for none
  ~StagingRelease() {
    if (size > 0) ReleaseMemory(size);
  }
};

}  // namespace

void ResetMapFileState() {
  mapFile.firstMapLoad = 1;
  mapFile.frameOn = 1;
  std::memset(mapFile.savedMapPalette, 0, sizeof mapFile.savedMapPalette);
  mapFile.fileName.clear();
  mapFile.label.clear();
  mapFile.havePlanes = 0;
}

std::string TrailerField(const uint8_t* trailer, int k, int* fieldLength) {
  int offset = k * kFieldSize;
  int length = trailer[offset];
  if (fieldLength) *fieldLength = length;
  // A length byte above 7 runs on into the following fields; never past the
  // end of the record.
  int available = kTrailerSize - offset - 1;
  if (length > available) length = available;
  return std::string(reinterpret_cast<const char*>(trailer + offset + 1), length);
}

int DecodePlane(const uint8_t* data, int dataLength, uint8_t* plane, int capacity,
                int unpackedLength) {
  int target = unpackedLength < capacity ? unpackedLength : capacity;
  int out = 0;
  int in = 0;
  // Tokens are read from data as the output grows: in the video staging
  // mode the plane being decoded may be the one that holds the block.
  while (out < target && in < dataLength) {
    uint8_t b = data[in++];
    if (b == 0 || b == 255) {
      if (in >= dataLength) break;
      int n = data[in++];
      if (n > target - out) n = target - out;  // a run never passes the plane's length
      std::memset(plane + out, b, n);
      out += n;
    } else {
      plane[out++] = b;
    }
  }
  // Data that ends early leaves the rest of the plane blank, not stale.
  if (out < target) std::memset(plane + out, 0, target - out);
  return out;
}

std::string MapLabel(int mapNumber, const uint8_t* trailer) {
  std::string label = std::to_string(mapNumber);
  if (trailer) {
    std::string title;
    for (int k = kFirstTitleField; k < kFirstTitleField + 3; ++k) {
      int length = 0;
      title += TrailerField(trailer, k, &length);
      if (length > kFieldText) return label;  // an overlong field drops the title
    }
    label += " " + title;
  }
  Cut(label, 30);
  return label;
}

void ChooseStagingArea(uint8_t*& buffer, uint16_t& size) {
  uint32_t m = FreeMemory();
  if (m > kMaxStagingSize) {
    size = kMaxStagingSize;
  } else if (m > 4000) {
    size = static_cast<uint16_t>((m - 1024) & ~uint32_t{15});
  } else {
    size = 0;
  }
  buffer = nullptr;
  if (size > 0) {
    ReserveMemory(size);
    buffer = stagingMemory;
  }
}

void ReadMapImage(DataFile& file, uint8_t* trailer) {
  uint8_t* heap = nullptr;
  uint16_t heapSize = 0;
  bool videoStaging = settings.useVideoRam != 0;
  if (!videoStaging) {
    ChooseStagingArea(heap, heapSize);
    if (heapSize == 0) RunError(203);
  }
  const StagingRelease release{heapSize};
  // The page not on display holds the block in its plane 3.
  uint8_t* stagingPlane = gd.planes[1 - gd.shownPage][3];

  for (int k = 0; k < 4; ++k) {
    uint8_t record[kRecordSize];
    ReadRecords(file, record, 1);
    uint16_t unpackedLength = Word(record);
    uint16_t packedLength = Word(record + 2);
    // A block shorter than its own header holds no plane data.
    int length = packedLength < 4 ? 4 : packedLength;
    int records = 1 + (length - 1) / kRecordSize;

    uint8_t* block;
    if (videoStaging) {
      if (length > kVideoStagingEnd) RunError(203);
      block = stagingPlane + (kVideoStagingEnd - length);
    } else {
      if (records * kRecordSize > heapSize) RunError(203);
      block = heap;
    }

    // Only the block's meaningful bytes are staged; the filler of its last
    // record is dropped.
    int first = length < kRecordSize ? length : kRecordSize;
    std::memmove(block, record, first);
    for (int r = 1; r < records; ++r) {
      ReadRecords(file, record, 1);
      int offset = r * kRecordSize;
      int n = length - offset < kRecordSize ? length - offset : kRecordSize;
      std::memmove(block + offset, record, n);
    }

    DecodePlane(block + 4, length - 4, gd.planes[gd.drawPage][k], kPlaneBytes, unpackedLength);
  }

  ReadRecords(file, trailer, 1);
}

void LoadMap() {
  // 1. Colour 15 on all planes, replace, put into force.
  gd.drawColour = 15;
  gd.planeMask = kAllPlanes;
  SetCombineMode(kChooseReplace);
  SetDrawMode(kKeepMode, kKeepColour);

  // 2. The map file, or no map (the whole world at the first load).
  DataFile file;
  const std::string name = "Map" + std::to_string(settings.mapNumber) + ".EGA";
  bool haveMap = settings.mapNumber > 0 && OpenRecordFile(file, name);
  if (!haveMap && settings.mapNumber > 0)
    ReportWarning("map " + std::to_string(settings.mapNumber) + " was ignored: no map file " + name +
                  " in the current folder, the user folder or the data folder; showing no map");
  if (!haveMap) {
    if (mapFile.firstMapLoad) {
      SetWholeWorld();
      proj.isPolar = 0;
    }
    settings.mapNumber = 0;
  }
  mapFile.firstMapLoad = 0;

  // 3. A working copy of the palette in force.
  Palette working;
  std::memcpy(working, screenPalette, sizeof working);

  // 4. HIDECH: page 1, a copy of the picture, stays shown while page 0 is
  //    drawn; else page 0 is drawn in view, in the start-up palette.
  if (settings.hideChanges) {
    if (gd.shownPage == 0) CopyPage(0, 1, kAllPlanes);
    SwitchScreen(kScreenGraphics | kScreenShowPage1, CurrentScreenSettings());
  } else {
    std::memcpy(screenPalette, kStartupPalette, sizeof screenPalette);
    SwitchScreen(kScreenGraphics, CurrentScreenSettings());
  }

  // 5. The picture and trailer: projection, colour code, bounds, longitude
  //    window; without a map, page 0 in dark ocean.
  std::string colourCode;
  uint8_t trailer[kTrailerSize] = {};
  if (haveMap) {
    ReadMapImage(file, trailer);
    proj.isPolar = TrailerField(trailer, kProjectionField) == "POLAR";

    int codeLength = 0;
    colourCode = TrailerField(trailer, kColourCodeField, &codeLength);
    if (codeLength < 2 || codeLength > kFieldText) colourCode = "!0";
    if (colourCode == "!0") {
      ReplaceColour(6, 3);
      ReplaceColour(4, 0);
    }
    CloseFile(file);

    proj.topLat = FieldReal(TrailerField(trailer, kTopField));
    proj.bottomLat = FieldReal(TrailerField(trailer, kBottomField));
    proj.westLon = FieldReal(TrailerField(trailer, kWestField));
    proj.eastLon = FieldReal(TrailerField(trailer, kEastField));
    // Bounds without extent would make the scales infinite; bounds beyond
    // any seven-character number ("1e300", "1e999") are too large for a
    // turn of 360 degrees to move, so the wrapping and the grid would never
    // end. Both are taken as the whole world.
    if (proj.topLat == proj.bottomLat || proj.eastLon == proj.westLon || !SaneBound(proj.topLat) ||
        !SaneBound(proj.bottomLat) || !SaneBound(proj.westLon) || !SaneBound(proj.eastLon)) {
      SetWholeWorld();
      proj.isPolar = 0;
    }
    proj.wrapLow = -180;
    proj.wrapHigh = 180;
    if (proj.eastLon > 180) {
      proj.wrapLow = proj.westLon;
      proj.wrapHigh = proj.westLon + 360;
    }
  } else {
    FillPageColour(0, 1, kAllPlanes);
  }
  // Pictures at any size draw the map from its planes when it has no vectors.
  const bool sized = platformOptions.sizeWidth > 0;
  if (sized) mapFile.fileName = haveMap ? name : std::string();
  if (sized && haveMap) ReadMapVectorsAhead(mapFile.fileName);
  mapFile.havePlanes = sized && haveMap;
  if (mapFile.havePlanes)
    for (int k = 0; k < 4; ++k) std::memcpy(mapFile.planes[k], gd.planes[gd.drawPage][k], kPlaneBytes);

  // 6. Scales from the bounds.
  ComputeMapScales();

  // 7. The SHOWMN label in the top right corner.
  mapFile.label.clear();
  if (settings.showMn) {
    std::string label = MapLabel(settings.mapNumber, haveMap ? trailer : nullptr);
    if (sized) mapFile.label = label;
    gd.drawColour = 15;
    gd.textBackground = kNoBackground;
    gd.planeMask = kAllPlanes;
    SetDrawMode(kKeepMode, kKeepColour);
    DrawText(static_cast<int16_t>(gd.maxX - 8 * static_cast<int>(label.size()) - 2), 1, label);
  }

  // 8. Colour 15 on all planes again.
  gd.drawColour = 15;
  gd.planeMask = kAllPlanes;
  SetDrawMode(kKeepMode, kKeepColour);

  // 9. A map with colours of its own ("xN") keeps the palette from before
  //    it; the next map without them gets that palette back.
  if (haveMap && colourCode.size() >= 2 && colourCode[1] == 'N') {
    if (!gd.fullColourMap) std::memcpy(mapFile.savedMapPalette, working, sizeof working);
    mapFile.frameOn = colourCode[0] != '!';
    if (colourCode.size() == 2) std::memcpy(working, kStandardPalette, sizeof working);
    gd.fullColourMap = true;
  } else if (gd.fullColourMap) {
    std::memcpy(working, mapFile.savedMapPalette, sizeof working);
    gd.fullColourMap = false;
    mapFile.frameOn = 1;
  }

  // 10. The frame.
  if (mapFile.frameOn) DrawScreenFrame();

  // 11. The working copy becomes the palette in force.
  std::memcpy(screenPalette, working, sizeof screenPalette);
  if (!settings.hideChanges) SwitchScreen(kScreenGraphics, CurrentScreenSettings());
}
