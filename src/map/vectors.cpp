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
// Vector data read ahead, beside the program's thread, for the next load.
struct ReadAhead {
  int work = -1;           // the side work reading it (-1: none); it owns slots and what follows until waited for
  std::string upperName;   // the map file it was read for last, upper case
  bool mapFresh = false;   // map holds that file's data, not yet handed out
  bool worldFresh = false; // world holds the world's data around it, not yet handed out
  MapVectors map{}, world{};
};
ReadAhead ahead;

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
  WaitSideWork(std::exchange(ahead.work, -1));
  // Read ahead for this map a moment ago: taken as read, once.
  if (std::exchange(ahead.mapFresh, false) && UpperCase(mapFileName) == ahead.upperName) return ahead.map;
  return MapVectorsNow(mapFileName);
}

void ReadMapVectorsAhead(const std::string& mapFileName) {
  // The same map loaded again (the start-up's and the first picture's):
  // its data is being read, or is in its slot.
  if (UpperCase(mapFileName) == ahead.upperName) return;
  WaitSideWork(std::exchange(ahead.work, -1));
  ahead.upperName = UpperCase(mapFileName);
  ahead.mapFresh = ahead.worldFresh = false;
  ahead.work = StartSideWork([mapFileName] {
    ahead.map = MapVectorsNow(mapFileName);
    ahead.mapFresh = true;
    if (ahead.map.present && ahead.map.east - ahead.map.west < 360) {
      ahead.world = WorldVectorsNow();
      ahead.worldFresh = true;
    }
  });
}

MapVectors LoadWorldVectors() {
  WaitSideWork(std::exchange(ahead.work, -1));
  if (std::exchange(ahead.worldFresh, false)) return ahead.world;
  return WorldVectorsNow();
}

void ForgetMapVectors() {
  WaitSideWork(std::exchange(ahead.work, -1));
  ahead = ReadAhead{};
  slots.clear();
}
