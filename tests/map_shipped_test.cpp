// The shipped maps (written by dgmap) load back through LoadMap to the
// picture their planes code, with well-formed blocks and trailers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "config/settings.h"
#include "map_testing.h"

namespace {

// Checks each shipped map file in two independent ways. A small decoder written here unpacks the
// four plane blocks and finds the trailer behind them, then LoadMap loads the same map by number.
// The pixels it leaves on page 0 must match the colours the decoded planes give. Each block's
// padded size locates the next block, so a malformed plane ends the test at once.
struct StrictPlane {
  std::vector<uint8_t> bytes;
  bool wellFormed = false;  // the last token ends exactly at unpackedLength
  size_t blockBytes = 0;
};

// Decodes one block by the file format alone, insisting on exact ends.
StrictPlane DecodeStrict(const std::vector<uint8_t>& file, size_t offset) {
  StrictPlane p;
  uint16_t unpacked = static_cast<uint16_t>(file[offset] | file[offset + 1] << 8);
  uint16_t packed = static_cast<uint16_t>(file[offset + 2] | file[offset + 3] << 8);
  // The packed length counts the 4 header bytes and is rounded up to whole 128-byte records: 128
  // gives 128, 129 gives 256.
  p.blockBytes = (1 + (packed - 1) / 128) * 128;
  size_t in = offset + 4, end = offset + packed;
  while (p.bytes.size() < unpacked && in < end) {
    uint8_t b = file[in++];
    // Only 0 and 255 carry a count byte, so 0 then 80 stands for one blank 80-byte row.
    if (b == 0 || b == 255) {
      p.bytes.insert(p.bytes.end(), file[in++], b);
    } else {
      p.bytes.push_back(b);
    }
  }
  // A run that overshoots the plane, or a count byte read past the block's end, fails these
  // equalities.
  p.wellFormed = unpacked == 28000 && p.bytes.size() == unpacked && in == end;
  return p;
}

TEST(ShippedMaps, LoadBackToTheCodedPicture) {
  platformOptions.dataDir = DG_SOURCE_DATA_DIR;
  std::vector<std::filesystem::path> maps;
  for (auto& entry : std::filesystem::directory_iterator(DG_SOURCE_DATA_DIR)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("Map", 0) == 0 && entry.path().extension() == ".EGA") maps.push_back(entry.path());
  }
  if (maps.empty()) GTEST_SKIP() << "no shipped maps yet";
  for (auto& path : maps) {
    SCOPED_TRACE(path.filename().string());
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(file.size() % 128, 0u);
    std::vector<StrictPlane> planes;
    size_t offset = 0;
    for (int k = 0; k < 4; ++k) {
      planes.push_back(DecodeStrict(file, offset));
      ASSERT_TRUE(planes.back().wellFormed) << "plane " << k;
      offset += planes.back().blockBytes;
    }
    ASSERT_EQ(offset + 128, file.size());
    const uint8_t* trailer = file.data() + offset;
    int codeLength = 0;
    std::string code = TrailerField(trailer, 12, &codeLength);
    EXPECT_GE(codeLength, 2);
    EXPECT_LE(codeLength, 7);
    EXPECT_NE(code, "!0");
    for (int k = 13; k <= 15; ++k) {
      int length = 0;
      TrailerField(trailer, k, &length);
      EXPECT_LE(length, 7);
    }

    SetUpMapTest();
    SetFreeMemory(100000);
    // Drops the "Map" prefix, so Map12 gives 12.
    std::string number = path.stem().string().substr(3);
    settings.mapNumber = static_cast<int16_t>(std::stoi(number));
    LoadMap();
    ASSERT_EQ(settings.mapNumber, std::stoi(number));
    EXPECT_NE(proj.topLat, proj.bottomLat);
    EXPECT_NE(proj.westLon, proj.eastLon);
    int wrong = 0;
    // The outermost pixels on all four sides are not compared.
    for (int y = 1; y < 349; ++y)
      for (int x = 1; x < 639; ++x) {
        int colour = 0;
        // Plane k supplies bit k of the colour, leftmost pixel in the high bit: x = 10 reads byte
        // 1, bit 5.
        for (int k = 0; k < 4; ++k)
          colour |= ((planes[k].bytes[y * 80 + x / 8] >> (7 - x % 8)) & 1) << k;
        wrong += PixelColour(0, x, y) != colour;
      }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
