// Map vector data: the loader of the shipped vector files, tied to their map files.
#include "map/vectors.h"

#include <memory>
#include <utility>
#include <vector>

#include "map/vecfile.h"
#include "platform/platform.h"

namespace {

constexpr size_t kMaxMapFileSize = 1 << 20;            // larger map files are not hashed
constexpr const char* kVectorExtension = ".vec";        // a map's vector file: its name with this ending
constexpr const char* kWorldVectorFile = "Map1.vec";    // the world's vector data

// The last vector file read under one name.
struct VectorSlot {
  std::string upperName;       // the vector file's name, upper case
  std::vector<uint8_t> bytes;  // its bytes as read (a second read of the same bytes decodes nothing)
  bool valid = false;          // the bytes decoded
  VectorFileData data;         // the decoded data, when valid
};
std::vector<std::unique_ptr<VectorSlot>> slots;  // one per name read; the records never move
int readAhead = -1;  // the side work reading vector data ahead (-1: none); it owns slots until waited for
std::string readAheadName;  // the map file whose vector data was read ahead last

// The name of a map file's vector file: its extension replaced by ".vec".
std::string VectorFileName(const std::string& mapFileName) {
  const size_t dot = mapFileName.find_last_of('.');
  return (dot == std::string::npos ? mapFileName : mapFileName.substr(0, dot)) + kVectorExtension;
}

// The slot of a vector file, holding its current content decoded (or not valid).
const VectorSlot& ReadVectors(const std::string& name) {
  const std::string upper = UpperCase(name);
  VectorSlot* slot = nullptr;
  for (const std::unique_ptr<VectorSlot>& s : slots)
    if (s->upperName == upper) slot = s.get();
  if (!slot) {
    slots.push_back(std::make_unique<VectorSlot>());
    slot = slots.back().get();
    slot->upperName = upper;
  }
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(name, kMaxVectorFileSize, bytes)) {
    slot->bytes.clear();
    slot->valid = false;
  } else if (!(slot->valid && bytes == slot->bytes)) {
    slot->bytes = std::move(bytes);
    slot->valid = DecodeVectorFile(slot->bytes.data(), slot->bytes.size(), slot->data);
  }
  return *slot;
}

MapVectors NoVectors() {
  MapVectors none{};
  none.present = false;
  return none;
}

MapVectors ViewOf(const VectorFileData& data) {
  MapVectors v{};
  v.present = true;
  v.west = data.west;
  v.east = data.east;
  v.south = data.south;
  v.north = data.north;
  for (int k = 0; k < kVectorLayerCount; k++)
    v.layers[k] = VectorLayer{data.lonLat[k].data(), static_cast<int32_t>(data.lonLat[k].size() / 2),
                              data.paths[k].data(), static_cast<int32_t>(data.paths[k].size())};
  return v;
}

// The map's vector data as LoadMapVectors gives it, read now.
MapVectors MapVectorsNow(const std::string& mapFileName) {
  std::vector<uint8_t> map;
  if (!ReadWholeFile(mapFileName, kMaxMapFileSize, map)) return NoVectors();
  const VectorSlot& slot = ReadVectors(VectorFileName(mapFileName));
  if (!slot.valid || slot.data.mapSize != map.size() || slot.data.mapHash != MapFileHash(map.data(), map.size()))
    return NoVectors();
  return ViewOf(slot.data);
}

// The world's vector data as LoadWorldVectors gives it, read now.
MapVectors WorldVectorsNow() {
  const VectorSlot& slot = ReadVectors(kWorldVectorFile);
  const double slack = kVectorBoxSlack;
  if (!slot.valid || slot.data.west > -180 + slack || slot.data.east < 180 - slack || slot.data.south > -90 + slack ||
      slot.data.north < 90 - slack)
    return NoVectors();
  return ViewOf(slot.data);
}

}  // namespace

MapVectors LoadMapVectors(const std::string& mapFileName) {
  WaitSideWork(std::exchange(readAhead, -1));
  return MapVectorsNow(mapFileName);
}

void ReadMapVectorsAhead(const std::string& mapFileName) {
  // The same map loaded again (the start-up's and the first picture's):
  // its data is being read, or is in its slot.
  if (UpperCase(mapFileName) == readAheadName) return;
  WaitSideWork(std::exchange(readAhead, -1));
  readAheadName = UpperCase(mapFileName);
  readAhead = StartSideWork([mapFileName] {
    const MapVectors map = MapVectorsNow(mapFileName);
    if (map.present && map.east - map.west < 360) WorldVectorsNow();
  });
}

MapVectors LoadWorldVectors() {
  WaitSideWork(std::exchange(readAhead, -1));
  return WorldVectorsNow();
}

void ForgetMapVectors() {
  WaitSideWork(std::exchange(readAhead, -1));
  readAheadName.clear();
  slots.clear();
}
