// Map image files: the run-length decoder, the staging modes, malformed
// files, trailer fields, colour codes and palettes across a run of maps.
#include <gtest/gtest.h>

#include <cstring>

#include "config/settings.h"
#include "map_testing.h"

namespace {

class MapFile : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpMapTest();
    SetFreeMemory(200000);
  }
  TempFolder folder;
};

// A picture with every feature colour in blocks whose edges fall inside
// bytes, so that all planes carry runs and single bytes.
std::vector<uint8_t> TestPicture() {
  std::vector<uint8_t> c(640 * 350);
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) c[y * 640 + x] = static_cast<uint8_t>(((x / 20) ^ (y / 7)) % 8);
  return c;
}

void ExpectPicture(const std::vector<uint8_t>& colours, int page) {
  int wrong = 0;
  for (int y = 1; y < 349; ++y)
    for (int x = 1; x < 639; ++x)
      if (PixelColour(page, x, y) != colours[y * 640 + x]) ++wrong;
  EXPECT_EQ(wrong, 0);
}

int RunErrorOf(void (*action)()) {
  try {
    action();
  } catch (const RunErrorException& e) {
    return e.code;
  }
  return 0;
}

TEST(MapDecoder, TokensRunsAndTheStop) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    int unpacked;
    std::vector<uint8_t> plane;  // expected output, then untouched sentinels
    int written;
  } cases[] = {
      {"single bytes and runs", {5, 0, 3, 255, 2, 7}, 7, {5, 0, 0, 0, 255, 255, 7, 0xAA}, 7},
      {"zero counts write nothing", {0, 0, 255, 0, 9}, 1, {9, 0xAA}, 1},
      {"stops after the token that reaches the length", {1, 2, 3, 4}, 2, {1, 2, 0xAA, 0xAA}, 2},
      {"a run never passes the length", {1, 255, 16}, 4, {1, 255, 255, 255, 0xAA}, 4},
      {"data that ends early leaves zeros", {1}, 3, {1, 0, 0, 0xAA}, 1},
      {"a run without its count byte", {1, 0}, 3, {1, 0, 0, 0xAA}, 1},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> plane(c.plane.size(), 0xAA);
    int written = DecodePlane(c.data.data(), static_cast<int>(c.data.size()), plane.data(),
                              static_cast<int>(plane.size()) - 1, c.unpacked);
    EXPECT_EQ(plane, c.plane) << c.what;
    EXPECT_EQ(written, c.written) << c.what;
  }
}

TEST(MapDecoder, NeverWritesPastThePlane) {
  std::vector<uint8_t> data;
  for (int i = 0; i < 200; ++i) data.insert(data.end(), {255, 255});
  std::vector<uint8_t> plane(9, 0xAA);
  EXPECT_EQ(DecodePlane(data.data(), static_cast<int>(data.size()), plane.data(), 8, 40000), 8);
  EXPECT_EQ(plane[7], 255);
  EXPECT_EQ(plane[8], 0xAA);
}

TEST(MapStaging, SizeFromTheFreeMemory) {
  struct { uint32_t free; uint16_t size; } cases[] = {
      {100000, 64000}, {64001, 64000}, {64000, 62976}, {5000, 3968}, {4001, 2976}, {4000, 0}, {0, 0}};
  for (auto c : cases) {
    SetFreeMemory(c.free);
    uint8_t* buffer = nullptr;
    uint16_t size = 1;
    ChooseStagingArea(buffer, size);
    EXPECT_EQ(size, c.size) << c.free;
    EXPECT_EQ(buffer != nullptr, c.size > 0) << c.free;
    EXPECT_EQ(FreeMemory(), c.free - c.size) << c.free;
    if (size) ReleaseMemory(size);
  }
}

TEST_F(MapFile, LoadsThePictureInEveryStagingMode) {
  auto picture = TestPicture();
  folder.Write("Map7.EGA", MapFileBytes(picture, Trailer(MapFields("RECT", "60", "-30", "-20", "100"))));
  struct { uint8_t useVideoRam, hideChanges; } modes[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (auto m : modes) {
    SetUpMapTest();
    settings.useVideoRam = m.useVideoRam;
    settings.hideChanges = m.hideChanges;
    settings.mapNumber = 7;
    LoadMap();
    SCOPED_TRACE(testing::Message() << "USERAM " << int(m.useVideoRam) << " hide " << int(m.hideChanges));
    EXPECT_EQ(settings.mapNumber, 7);
    EXPECT_EQ(gd.drawPage, 0);
    ExpectPicture(picture, 0);
    EXPECT_EQ(PixelColour(0, 0, 0), 15);  // the frame
    EXPECT_EQ(PixelColour(0, 639, 200), 15);
    EXPECT_EQ(FreeMemory(), 200000u);   // the staging memory is given back
    EXPECT_EQ(proj.isPolar, 0);
    EXPECT_EQ(proj.topLat, 60);
    EXPECT_EQ(proj.bottomLat, -30);
    EXPECT_EQ(proj.westLon, -20);
    EXPECT_EQ(proj.eastLon, 100);
    EXPECT_DOUBLE_EQ(proj.xScale, 640.0 / 120);
    EXPECT_EQ(proj.wrapLow, -180);
    EXPECT_EQ(proj.wrapHigh, 180);
  }
}

// A map file whose plane 0 block is given; planes 1 to 3 are blank.
std::vector<uint8_t> FileWithPlane0(const std::vector<uint8_t>& block0) {
  std::vector<uint8_t> bytes = block0;
  std::vector<uint8_t> blank(28000, 0);
  for (int k = 1; k < 4; ++k) {
    auto b = PlaneBlock(28000, EncodePlane(blank.data(), 28000));
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  auto t = Trailer(MapFields("RECT", "90", "-90", "-180", "180"));
  bytes.insert(bytes.end(), t.begin(), t.end());
  return bytes;
}

TEST_F(MapFile, MalformedBlocksStayInsideThePlane) {
  // Runs of 255 far past a 40000-byte length: the plane's 32768 bytes, no more.
  std::vector<uint8_t> runs;
  for (int i = 0; i < 200; ++i) runs.insert(runs.end(), {255, 255});
  folder.Write("Map11.EGA", FileWithPlane0(PlaneBlock(40000, runs)));
  // Header claims fewer than its own 4 bytes: one record, nothing decoded.
  folder.Write("Map12.EGA", FileWithPlane0(PlaneBlock(28000, {}, 0)));
  folder.Write("Map13.EGA", FileWithPlane0(PlaneBlock(28000, {}, 2)));
  // A last run that passes the plane's length.
  folder.Write("Map14.EGA", FileWithPlane0(PlaneBlock(96, {255, 200})));

  for (uint8_t videoRam : {0, 1}) {
    SetUpMapTest();
    settings.useVideoRam = videoRam;
    std::memset(gd.planes[1], 0x5A, sizeof gd.planes[1]);
    settings.mapNumber = 11;
    LoadMap();
    EXPECT_EQ(gd.planes[0][0][32767], 255);
    EXPECT_EQ(gd.planes[1][0][0], 0x5A);  // the next page is untouched

    for (int n : {12, 13}) {
      SetUpMapTest();
      settings.useVideoRam = videoRam;
      settings.mapNumber = static_cast<int16_t>(n);
      LoadMap();
      EXPECT_EQ(settings.mapNumber, n);
      EXPECT_EQ(PixelColour(0, 100, 100), 0) << n;
      EXPECT_EQ(proj.westLon, -180) << n;  // the following blocks and the trailer still line up
    }

    SetUpMapTest();
    settings.useVideoRam = videoRam;
    std::memset(gd.planes[0][0], 0x11, kPlaneBytes);
    settings.mapNumber = 14;
    LoadMap();
    EXPECT_EQ(gd.planes[0][0][95], 255);
    EXPECT_EQ(gd.planes[0][0][96], 0x11);
  }
}

TEST_F(MapFile, ShortFilesEndWithError100) {
  auto full = MapFileBytes(TestPicture(), Trailer(MapFields("RECT", "90", "-90", "-180", "180")));
  // Trailer missing.
  folder.Write("Map21.EGA", std::vector<uint8_t>(full.begin(), full.end() - kRecordSize));
  // packedLength runs past the end of the file.
  folder.Write("Map22.EGA", FileWithPlane0(PlaneBlock(28000, {1, 2, 3}, 30000)));
  // The file ends after plane 0's block, before the header of plane 1's.
  folder.Write("Map23.EGA", PlaneBlock(28000, {0, 255, 0, 255, 0, 255}));
  for (int n : {21, 22, 23})
    for (uint8_t videoRam : {0, 1}) {
      SetUpMapTest();
      SetFreeMemory(200000);
      settings.useVideoRam = videoRam;
      settings.mapNumber = static_cast<int16_t>(n);
      EXPECT_EQ(RunErrorOf([] { LoadMap(); }), 100) << n;
      EXPECT_EQ(FreeMemory(), 200000u) << n;
    }
}

TEST_F(MapFile, BlocksThatDoNotFitEndWithError203) {
  // A block of 33000 bytes (258 records) of single bytes.
  std::vector<uint8_t> big(32996, 7);
  folder.Write("Map31.EGA", FileWithPlane0(PlaneBlock(28000, big)));
  std::vector<uint8_t> mid(8996, 7);
  folder.Write("Map32.EGA", FileWithPlane0(PlaneBlock(28000, mid)));

  struct { int map; uint8_t videoRam; uint32_t free; int error; } cases[] = {
      {31, 1, 200000, 203},  // cannot be placed below offset 32767 of the staging plane
      {31, 0, 200000, 0},    // the heap buffer of 64000 takes it
      {32, 0, 10000, 203},   // 71 records against a buffer of 8976
      {32, 0, 11000, 0},     // buffer of 9968
      {32, 0, 4000, 203},    // no buffer at all
  };
  for (auto c : cases) {
    SetUpMapTest();
    SetFreeMemory(c.free);
    settings.useVideoRam = c.videoRam;
    settings.mapNumber = static_cast<int16_t>(c.map);
    EXPECT_EQ(RunErrorOf([] { LoadMap(); }), c.error) << c.map << " " << c.free;
    EXPECT_EQ(FreeMemory(), c.free) << c.map << " " << c.free;
  }
}

TEST(MapTrailer, NumbersAndFields) {
  auto t = Trailer({"POLAR", "90"}, {5, 3});
  int length = 0;
  EXPECT_EQ(TrailerField(t.data(), 0, &length), "POLAR");
  EXPECT_EQ(length, 5);
  EXPECT_EQ(TrailerField(t.data(), 1), std::string("90\0", 3));  // bytes past the length ignored
  // A length byte in the last field cannot reach past the record.
  t[120] = 200;
  EXPECT_EQ(TrailerField(t.data(), 15, &length).size(), 7u);
  EXPECT_EQ(length, 200);
}

TEST(MapTrailer, Labels) {
  auto titled = Trailer(MapFields("RECT", "", "", "", "", "00", {"World", "Map", ""}));
  EXPECT_EQ(MapLabel(3, titled.data()), "3 WorldMap");
  auto overlong = Trailer(MapFields("RECT", "", "", "", "", "00", {"World", "Map", "x"}),
                          {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 8, -1});
  EXPECT_EQ(MapLabel(3, overlong.data()), "3");
  EXPECT_EQ(MapLabel(0, nullptr), "0");
  auto full = Trailer(MapFields("RECT", "", "", "", "", "00", {"Abcdefg", "Hijklmn", "Opqrstu"}));
  EXPECT_EQ(MapLabel(32767, full.data()), "32767 AbcdefgHijklmnOpqrstu");
}

TEST_F(MapFile, ProjectionWindowAndBounds) {
  auto picture = std::vector<uint8_t>(640 * 350, 1);
  struct {
    std::vector<std::string> fields;
    uint8_t polar;
    double top, west, wrapLow, wrapHigh;
  } cases[] = {
      {MapFields("POLAR", "90", "0", "-180", "180"), 1, 90, -180, -180, 180},
      {MapFields("Polar", "90", "0", "-180", "180"), 0, 90, -180, -180, 180},
      {MapFields("polar", "90", "0", "-180", "180"), 0, 90, -180, -180, 180},
      {MapFields("RECT", "70", "10", "-170", "190"), 0, 70, -170, -170, 190},
      {MapFields("RECT", " 70", "10", "100", "250"), 0, 70, 100, 100, 460},
      // Bounds without extent are taken as the whole world.
      {MapFields("RECT", "x", "y", "10", "20"), 0, 90, -180, -180, 180},
      // So are bounds no map can mean, where a turn of 360 degrees no longer
      // moves a longitude and the wrapping and grid loops would never end.
      {MapFields("RECT", "90", "-90", "1e300", "1e301"), 0, 90, -180, -180, 180},
      {MapFields("RECT", "90", "-1e99", "-180", "180"), 0, 90, -180, -180, 180},
      {MapFields("POLAR", "1e999", "0", "-180", "180"), 0, 90, -180, -180, 180},
      // The largest plain seven-character numbers are still taken as written.
      {MapFields("RECT", "90", "-90", "-999999", "181"), 0, 90, -999999, -999999, -999639},
  };
  for (auto& c : cases) {
    SetUpMapTest();
    folder.Write("Map5.EGA", MapFileBytes(picture, Trailer(c.fields)));
    settings.mapNumber = 5;
    LoadMap();
    EXPECT_EQ(proj.isPolar, c.polar) << c.fields[0] << c.fields[1];
    EXPECT_EQ(proj.topLat, c.top) << c.fields[1];
    EXPECT_EQ(proj.westLon, c.west) << c.fields[3];
    EXPECT_EQ(proj.wrapLow, c.wrapLow) << c.fields[3];
    EXPECT_EQ(proj.wrapHigh, c.wrapHigh) << c.fields[3];
  }
}

TEST_F(MapFile, NoMapFallsBackToTheWholeWorldOnlyAtTheFirstLoad) {
  settings.mapNumber = 0;
  LoadMap();
  EXPECT_EQ(mapFile.firstMapLoad, 0);
  EXPECT_EQ(proj.topLat, 90);
  EXPECT_EQ(proj.eastLon, 180);
  EXPECT_EQ(PixelColour(0, 100, 100), 1);  // dark ocean
  EXPECT_EQ(PixelColour(0, 0, 100), 15);   // frame

  folder.Write("Map4.EGA", MapFileBytes(TestPicture(), Trailer(MapFields("POLAR", "90", "0", "-180", "180"))));
  settings.mapNumber = 4;
  LoadMap();
  settings.mapNumber = 999;  // no such file
  LoadMap();
  EXPECT_EQ(settings.mapNumber, 0);
  EXPECT_EQ(proj.isPolar, 1);  // the previous map's bounds and projection stay
  EXPECT_EQ(proj.bottomLat, 0);
  EXPECT_EQ(PixelColour(0, 100, 100), 1);
}

TEST_F(MapFile, ColourCodeRecolouring) {
  // Colours 6 and 4 become 3 and 0 unless the code is of 2 to 7 characters
  // and not "!0".
  std::vector<uint8_t> picture(640 * 350, 1);
  for (int x = 0; x < 640; ++x) {
    picture[100 * 640 + x] = 6;
    picture[200 * 640 + x] = 4;
  }
  struct { std::string code; int length; bool recoloured; } cases[] = {
      {"", 0, true},      {"0", 1, true},        {"!0", 2, true},
      {"00", 2, false},   {"1234567", 7, false}, {"1234567", 8, true},
  };
  for (auto& c : cases) {
    SetUpMapTest();
    std::vector<int> lengths(16, -1);
    lengths[12] = c.length;
    folder.Write("Map6.EGA", MapFileBytes(picture, Trailer(MapFields("RECT", "90", "-90", "-180", "180", c.code), lengths)));
    settings.mapNumber = 6;
    LoadMap();
    EXPECT_EQ(PixelColour(0, 50, 100), c.recoloured ? 3 : 6) << c.code << "/" << c.length;
    EXPECT_EQ(PixelColour(0, 50, 200), c.recoloured ? 0 : 4) << c.code << "/" << c.length;
  }
}

TEST_F(MapFile, PalettesAcrossARunOfMaps) {
  std::vector<uint8_t> picture(640 * 350, 2);
  auto write = [&](int n, const std::string& code) {
    folder.Write("Map" + std::to_string(n) + ".EGA",
                 MapFileBytes(picture, Trailer(MapFields("RECT", "90", "-90", "-180", "180", code))));
  };
  write(1, "!N");
  write(2, "xN");
  write(3, "aNcdef");
  write(4, "!0");
  write(5, "00");
  Palette userPalette;
  std::memcpy(userPalette, screenPalette, sizeof userPalette);

  struct {
    int map;
    const uint8_t* palette;
    bool frame, fullColour;
  } steps[] = {
      {1, kStandardPalette, false, true},  // "!" and "N": standard palette, no frame
      {2, kStandardPalette, true, true},   // other first character: frame
      {3, kStandardPalette, true, true},   // longer code: the previous load's palette
      {4, userPalette, true, false},       // back to the palette from before map 1
      {5, userPalette, true, false},
  };
  for (auto& s : steps) {
    settings.mapNumber = static_cast<int16_t>(s.map);
    LoadMap();
    SCOPED_TRACE(s.map);
    EXPECT_EQ(std::memcmp(screenPalette, s.palette, kPaletteSize), 0);
    EXPECT_EQ(std::memcmp(gd.loadedPalette, s.palette, kPaletteSize), 0);
    EXPECT_EQ(mapFile.frameOn, s.frame);
    EXPECT_EQ(gd.fullColourMap, s.fullColour);
    EXPECT_EQ(PixelColour(0, 0, 0), s.frame ? 15 : 2);
  }
  EXPECT_EQ(std::memcmp(mapFile.savedMapPalette, userPalette, kPaletteSize), 0);
}

TEST_F(MapFile, HideChangesDrawsBehindPageOne) {
  folder.Write("Map8.EGA", MapFileBytes(TestPicture(), Trailer(MapFields("RECT", "90", "-90", "-180", "180"))));
  std::memset(gd.planes[0], 0x33, sizeof gd.planes[0]);
  Palette before;
  std::memcpy(before, screenPalette, sizeof before);
  settings.hideChanges = 1;
  settings.mapNumber = 8;
  LoadMap();
  EXPECT_EQ(gd.shownPage, 1);
  EXPECT_EQ(gd.drawPage, 0);
  EXPECT_EQ(gd.planes[1][0][500], 0x33);  // the old picture stays on display
  EXPECT_EQ(std::memcmp(gd.loadedPalette, before, kPaletteSize), 0);
  ExpectPicture(TestPicture(), 0);
}

}  // namespace
