// Map vector data: the shipped vector files (present for every shipped map,
// covering pictures of any usual shape, land and water where they are), the
// tie to the map file, and the decoder on damaged bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "map/mapfile.h"
#include "map/vecfile.h"
#include "map/vectors.h"
#include "platform/backend.h"
#include "platform/platform.h"

namespace {

// Checks map vector data from the shipped files down to single header fields. The fixture's tests
// load maps by name from the source data directory, where a memory file of the same name takes the
// place of the one on disk, so the memory files are cleared before and after each test. Land and
// water are judged by counting ring crossings in the loaded layers. The last test needs no shipped
// file: it encodes a small source, decodes it, then damages one field at a time.
constexpr int kShippedMaps = 18;

// Reads the disk directly, past any memory file a test has set. A file that cannot be opened gives
// an empty vector, so check the size, or that the map loads, before indexing the result.
std::vector<uint8_t> ReadShipped(const std::string& name) {
  std::ifstream in(std::filesystem::path(DG_SOURCE_DATA_DIR) / name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Even-odd: the point lies inside an odd number of the layer's rings.
bool InsideLayer(const VectorLayer& layer, double lon, double lat) {
  // One flag serves all rings of the layer, so a ring within another ring turns the answer back to
  // outside. That is how a hole in the land reads as water.
  bool inside = false;
  for (int p = 0; p < layer.pathCount; p++) {
    const VectorPath& path = layer.paths[p];
    for (int k = 0; k < path.count; k++) {
      const float* a = layer.lonLat + 2 * (path.first + k);
      // The modulo joins the last point to the first, so a ring is closed without repeating its
      // first point.
      const float* b = layer.lonLat + 2 * (path.first + (k + 1) % path.count);
      // Counts edges that cross the point's latitude to the east of it. For an edge from (0, 0) to
      // (10, 10) and latitude 5 the crossing is at longitude 5, so a point at 3 flips the flag and
      // one at 7 does not. The unequal comparisons come first: they skip level edges, which would
      // divide by zero, and count a shared corner once for a line passing through it.
      if ((a[1] > lat) != (b[1] > lat) && lon < a[0] + (lat - a[1]) * (b[0] - a[0]) / (b[1] - a[1]))
        inside = !inside;
    }
  }
  return inside;
}

bool IsLand(const MapVectors& v, double lon, double lat) {
  return InsideLayer(v.layers[kVectorLand], lon, lat) && !InsideLayer(v.layers[kVectorLakes], lon, lat);
}

class MapVectorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platformOptions.dataDir = DG_SOURCE_DATA_DIR;
    ClearMemoryFiles();
  }
  void TearDown() override { ClearMemoryFiles(); }
};

// Every shipped map has vectors whose box holds pictures of the map from
// 2.3:1 to 1:2.3 (the box grown around its centre, stopped at the poles), and
// whose points lie in that box (longitudes on a rectangular map). All maps' data stays valid together.
TEST_F(MapVectorsTest, EveryShippedMapHasVectorsCoveringWidePicturesOfIt) {
  std::vector<MapVectors> all;
  for (int n = 1; n <= kShippedMaps; n++) {
    const std::string name = "Map" + std::to_string(n) + ".EGA";
    SCOPED_TRACE(name);
    const MapVectors v = LoadMapVectors(name);
    ASSERT_TRUE(v.present);
    for (int layer : {kVectorLand, kVectorCoast}) EXPECT_GT(v.layers[layer].pathCount, 0);
    const std::vector<uint8_t> map = ReadShipped(name);
    ASSERT_GE(map.size(), static_cast<size_t>(kTrailerSize));
    // The trailer is the last kTrailerSize bytes of the map file; the size check above keeps this
    // pointer inside the buffer.
    const uint8_t* trailer = map.data() + map.size() - kTrailerSize;
    const bool polar = TrailerField(trailer, kProjectionField) == "POLAR";
    const double top = std::atof(TrailerField(trailer, kTopField).c_str());
    const double bottom = std::atof(TrailerField(trailer, kBottomField).c_str());
    double west = std::atof(TrailerField(trailer, kWestField).c_str());
    double east = std::atof(TrailerField(trailer, kEastField).c_str());
    // A polar map goes all the way round, so the full circle replaces whatever longitudes its
    // trailer gives.
    if (polar) {
      west = -180;
      east = 180;
    }
    constexpr double kAspect = 2.3;
    const double width = east - west, height = top - bottom;
    const double cx = (west + east) / 2, cy = (top + bottom) / 2;
    // Each side grows to fit the other at the widest and tallest picture. A map 40 degrees wide
    // and 60 high needs half a width of max(40, 138) / 2 = 69 and half a height of max(60, 92) / 2
    // = 46. Half a width stops at 180, one full turn.
    const double halfW = polar ? 180 : std::min(180.0, std::max(width, kAspect * height) / 2);
    const double halfH = polar ? height / 2 : std::max(height, kAspect * width) / 2;
    constexpr double e = 1e-3;
    // Longitudes are not wrapped here: a box grown past -180 or 180 must run on in the map's own
    // numbering. Only the latitudes below are cut, at the poles.
    EXPECT_LE(v.west, cx - halfW + e);
    EXPECT_GE(v.east, cx + halfW - e);
    EXPECT_LE(v.south, std::max(-90.0, cy - halfH) + e);
    EXPECT_GE(v.north, std::min(90.0, cy + halfH) - e);
    for (int layer = 0; layer < kVectorLayerCount; layer++) {
      const VectorLayer& l = v.layers[layer];
      for (int k = 0; k < l.pointCount; k++) {
        if (!polar) {  // a polar map's rings run on round the pole past 180
          ASSERT_GE(l.lonLat[2 * k], v.west - e);
          ASSERT_LE(l.lonLat[2 * k], v.east + e);
        }
        ASSERT_GE(l.lonLat[2 * k + 1], v.south - e);
        ASSERT_LE(l.lonLat[2 * k + 1], v.north + e);
      }
    }
    all.push_back(v);
  }
  // Runs only after every map is loaded, so data overwritten or freed by a later load would show
  // here.
  for (const MapVectors& v : all) {
    const VectorLayer& land = v.layers[kVectorLand];
    const VectorPath& last = land.paths[land.pathCount - 1];
    // The last path must end exactly at the last point, and the next check reads the very last
    // float of the layer.
    EXPECT_EQ(last.first + last.count, land.pointCount);
    EXPECT_TRUE(std::isfinite(land.lonLat[2 * land.pointCount - 1]));
  }
  EXPECT_TRUE(LoadWorldVectors().present);
}

TEST_F(MapVectorsTest, LandAndWaterWhereTheyAre) {
  struct Case {
    int map;
    double lon, lat;
    bool land;
    const char* what;
  };
  // Longitudes follow the numbering of the map concerned: 210 on map 5 is the meridian of -150,
  // and 183.5 on map 17 that of -176.5.
  const Case cases[] = {
      {1, 2.35, 48.85, true, "Paris"},
      {1, -30, 30, false, "the Atlantic"},
      {1, 50.5, 42, false, "the Caspian Sea, a hole in the land"},
      {1, 33, -1, false, "Lake Victoria, a lake over the land"},
      {1, 0, -89.5, true, "the South Pole"},
      {2, 0, 89.5, false, "the North Pole"},
      {2, -40, 72, true, "Greenland"},
      {3, 0, -89.5, true, "the South Pole"},
      {4, 10, 50, true, "Germany"},
      {4, -87, 43.5, false, "Lake Michigan is outside Europe's data"},
      {5, 210, 65, true, "Alaska past 180 on the Asian map"},
      {8, 0, -89, true, "the South Pole on the South American map"},
      {8, -60, -10, true, "Brazil"},
      {9, 204.5, 19.6, true, "Hawaii past 180 on Oceania"},
      {9, 190, -30, false, "the South Pacific past 180"},
      {10, -1.5, 52.5, true, "England"},
      {10, -5.2, 53.5, false, "the Irish Sea"},
      {12, -87, 43.5, false, "Lake Michigan"},
      {12, -100, 40, true, "Kansas"},
      {17, 176, -39, true, "North Island"},
      {17, 165, -40, false, "the Tasman Sea"},
      {17, 183.5, -44, true, "Chatham Island past 180"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MapVectors v = LoadMapVectors("Map" + std::to_string(c.map) + ".EGA");
    ASSERT_TRUE(v.present);
    // IsLand would give false for a point beyond the data as well as for water, so this case
    // checks the box itself.
    if (c.map == 4 && !c.land) {
      EXPECT_TRUE(c.lon < v.west || c.lon > v.east || c.lat < v.south || c.lat > v.north);
      continue;
    }
    EXPECT_EQ(IsLand(v, c.lon, c.lat), c.land);
  }
}

// A map file that is not the shipped one has no vectors, whatever its size;
// the world's data still serves as the surroundings.
TEST_F(MapVectorsTest, AnotherMapFileHasNoVectors) {
  const std::vector<uint8_t> map = ReadShipped("Map4.EGA");
  ASSERT_TRUE(LoadMapVectors("Map4.EGA").present);
  std::vector<uint8_t> changed = map;
  // One flipped bit leaves the size as it was, so only the content can give the change away; the
  // other two variants change the size.
  changed[map.size() / 2] ^= 1;
  std::vector<uint8_t> longer = map;
  longer.push_back(0);
  std::vector<uint8_t> shorter(map.begin(), map.end() - 1);
  for (const std::vector<uint8_t>* bytes : {&changed, &longer, &shorter}) {
    // The lower-case name must still stand in for Map4.EGA, as names match without regard to case.
    SetMemoryFile("map4.ega", bytes->data(), bytes->size());
    EXPECT_FALSE(LoadMapVectors("Map4.EGA").present);
  }
  SetMemoryFile("Map1.EGA", changed.data(), changed.size());
  EXPECT_FALSE(LoadMapVectors("Map1.EGA").present);
  EXPECT_TRUE(LoadWorldVectors().present);
  EXPECT_FALSE(LoadMapVectors("Map99.EGA").present);
  // With the memory files gone the shipped map is found again, so an earlier refusal must not
  // stick to the name.
  ClearMemoryFiles();
  EXPECT_TRUE(LoadMapVectors("Map4.EGA").present);
}

// Damaged vector data is none, also after the same name has loaded well.
TEST_F(MapVectorsTest, DamagedDataIsNone) {
  const std::vector<uint8_t> vec = ReadShipped("Map4.vec");
  ASSERT_GT(vec.size(), kVectorHeaderSize);
  ASSERT_TRUE(LoadMapVectors("Map4.EGA").present);
  // The cuts fall before the header, inside it, right after it, and within the data that follows.
  for (size_t size : {size_t{0}, size_t{7}, kVectorHeaderSize - 1, kVectorHeaderSize, vec.size() / 2, vec.size() - 1}) {
    SCOPED_TRACE(size);
    SetMemoryFile("Map4.vec", vec.data(), size);
    EXPECT_FALSE(LoadMapVectors("Map4.EGA").present);
  }
  std::vector<uint8_t> longer = vec;
  longer.push_back(0);
  SetMemoryFile("Map4.vec", longer.data(), longer.size());
  EXPECT_FALSE(LoadMapVectors("Map4.EGA").present);
  // The undamaged bytes load by the same memory route, which shows that the refusals above came
  // from the damage.
  SetMemoryFile("Map4.vec", vec.data(), vec.size());
  EXPECT_TRUE(LoadMapVectors("Map4.EGA").present);
}

// A small file codes its points exactly (negative steps, longitudes past 180,
// a path of one point) and every damaged header field is refused.
TEST(VectorFile, RoundTripAndDamagedFields) {
  VectorFileSource s{};
  s.mapSize = 3;
  s.mapHash = MapFileHash(reinterpret_cast<const uint8_t*>("abc"), 3);
  // Origin and step of the grid, longitude first: grid point (700, 10) is -180 + 700 * 0.5 = 170
  // and -90 + 10 * 0.25 = -87.5.
  s.grid = {-180, -90, 0.5, 0.25};
  s.west = 0;
  s.east = 720;
  s.south = 0;
  s.north = 720;
  // Points as longitude and latitude pairs in grid steps, then the number of points in each path:
  // three and one here. Going from (710, 700) to (5, 5) needs negative steps on both axes.
  s.layers[kVectorLand] = {{0, 0, 700, 10, 710, 700, 5, 5}, {3, 1}};
  s.layers[kVectorBorders] = {{300000 / 1000, 4, 100, 6}, {2}};
  const std::vector<uint8_t> bytes = EncodeVectorFile(s);
  VectorFileData d;
  ASSERT_TRUE(DecodeVectorFile(bytes.data(), bytes.size(), d));
  EXPECT_EQ(d.mapSize, 3u);
  EXPECT_EQ(d.mapHash, s.mapHash);
  EXPECT_DOUBLE_EQ(d.east, 180);
  EXPECT_DOUBLE_EQ(d.north, 90);
  const std::vector<float> land = {-180, -90, 170, -87.5, 175, 85, -177.5, -88.75};
  EXPECT_EQ(d.lonLat[kVectorLand], land);
  ASSERT_EQ(d.paths[kVectorLand].size(), 2u);
  // An index in points, not floats; the path's longitude is at 2 * 3 in lonLat.
  EXPECT_EQ(d.paths[kVectorLand][1].first, 3);
  EXPECT_EQ(d.paths[kVectorLand][1].count, 1);
  EXPECT_TRUE(d.paths[kVectorLakes].empty());
  EXPECT_EQ(d.lonLat[kVectorBorders], (std::vector<float>{-30, -89, -130, -88.5}));

  // Writes the low byte first, the order in which the header fields are stored.
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  struct Damage {
    const char* what;
    size_t at;
    uint32_t value;
  };
  // Offsets are bytes from the start of the file. The south edge is 0, so a north edge of 0 gives
  // a box of no height, which must be refused too.
  const Damage damages[] = {
      {"magic", 0, 0x43564744},
      {"reserved word", 12, 1},
      {"grid step of zero", 44, 0},
      {"box west past east", 56, 800},
      {"box north below south", 68, 0},
      {"more land paths than bytes", 72, 1000},
      {"more land points than bytes", 76, 0x7FFFFFFF},
      {"land bytes past the end", 80, 0xFFFFFFF0},
      {"one land byte fewer", 80, 0},  // value set below
      {"a path count of zero", kVectorHeaderSize, 0},
  };
  for (const Damage& dmg : damages) {
    SCOPED_TRACE(dmg.what);
    // A fresh copy each time, so that each refusal is owed to one field alone.
    std::vector<uint8_t> b = bytes;
    // Offset 80 with value 0 marks the case whose value comes from the encoded file: its own byte
    // count less one. Two bytes are enough to read a count this small.
    if (dmg.at == 80 && dmg.value == 0)
      put32(b, 80, static_cast<uint32_t>(b[80] | b[81] << 8) - 1);
    else if (dmg.at == kVectorHeaderSize)
      b[dmg.at] = 0;
    else
      put32(b, dmg.at, dmg.value);
    EXPECT_FALSE(DecodeVectorFile(b.data(), b.size(), d));
  }
  // A point stepped off the globe's range.
  VectorFileSource far = s;
  // Latitude step 1000 is -90 + 1000 * 0.25 = 160, beyond the pole. The encoder writes it as
  // given, and the decoder has to refuse it.
  far.layers[kVectorLand] = {{0, 0, 0, 1000}, {2}};
  const std::vector<uint8_t> off = EncodeVectorFile(far);
  EXPECT_FALSE(DecodeVectorFile(off.data(), off.size(), d));
}

}  // namespace
