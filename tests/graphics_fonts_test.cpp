// Bitmap fonts: text cells byte-wise at any x, backgrounds, combine modes, clipping, font loading.
#include <gtest/gtest.h>

#include "graphics_testing.h"
#include "platform/platform.h"

// Text is drawn into the planar page in memory, then pixels, whole planes and the free-memory
// count are read back and compared. Each test starts from font 2 with text background 255, which
// leaves the pixels behind a glyph alone, and with font files taken from the source data
// directory. ExpectCell checks single cells against the glyph's own bits, while tests of masks and
// XOR compare planes saved before drawing. Mode, colour and plane mask are put into force by
// SetDrawMode, so a test sets its mask before that call.
class GraphicsFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpGraphicsTest();
    gd.romFontsPending = true;
    platformOptions.dataDir = DG_SOURCE_DATA_DIR;
    SetFreeMemory(400000);
    gd.fontIndex = 2;
    gd.textBackground = 255;
  }
  // platformOptions outlives the fixture, so a directory left here would carry over into the next
  // test.
  void TearDown() override { platformOptions.dataDir.clear(); }
};

// The cell of character c of the current font drawn at (x, y), as the glyph says.
static void ExpectCell(int x, int y, uint8_t c, int fg, int bg) {
  const int rows = FontHeight(gd.fontIndex);
  // The expected picture comes from the same lookup the text code can use, so this checks
  // placement and colour; the glyph data itself is checked against the files in
  // BuiltInSetsAreTheShippedFiles.
  const uint8_t* glyph = FontGlyph(gd.fontIndex, c);
  for (int r = 0; r < rows; ++r)
    for (int i = 0; i < 8; ++i) {
      // Bit 7 is the leftmost column: a glyph row of 0x81 lights x and x + 7 and expects bg at the
      // six columns between.
      const bool on = (glyph[r] >> (7 - i)) & 1;
      ASSERT_EQ(PixelColour(0, x + i, y + r), on ? fg : bg) << "char " << int(c) << " at " << x + i << "," << y + r;
    }
}

TEST_F(GraphicsFonts, TextAdvancesEightColumnsACharacter) {
  SetDrawMode(0, 14);
  DrawText(100, 50, "AB");
  ExpectCell(100, 50, 'A', 14, 0);
  ExpectCell(108, 50, 'B', 14, 0);
  PixelList p = SetPixels();
  for (auto [x, y] : p) {
    // Two 8x8 cells from (100, 50) end at column 115 and row 57.
    EXPECT_TRUE(x >= 100 && x <= 115 && y >= 50 && y <= 57) << x << "," << y;
  }
  // The loop above would pass on an empty list too.
  EXPECT_FALSE(p.empty());
  const size_t before = SetPixels().size();
  DrawText(0, 0, "");
  EXPECT_EQ(SetPixels().size(), before);
}

TEST_F(GraphicsFonts, UnalignedCellsAreTheAlignedOnesShifted) {
  for (int font = 0; font < 4; ++font) {
    gd.fontIndex = static_cast<uint8_t>(font);
    for (int bg : {255, 3}) {
      gd.textBackground = static_cast<uint8_t>(bg);
      std::memset(gd.planes, 0, sizeof gd.planes);
      SetDrawMode(0, 12);
      // The hex escape ends at g, which is no hex digit, so this is character 1 and then g. A
      // letter from a to f would be swallowed by the escape.
      DrawText(8, 20, "\x01g");
      DrawText(3, 40, "\x01g");
      // Column x of the text is at x + 8 in the aligned copy, which starts on a byte, and at x + 3
      // in the other, whose cells each straddle two bytes.
      for (int y = 0; y < FontHeight(font); ++y)
        for (int x = 0; x < 16; ++x)
          ASSERT_EQ(PixelColour(0, x + 3, 40 + y), PixelColour(0, x + 8, 20 + y)) << font << " " << x << "," << y;
      // Two cells from column 3 cover 3..18, so 2 and 19 are the first columns outside.
      EXPECT_EQ(PixelColour(0, 2, 40), 0);
      EXPECT_EQ(PixelColour(0, 19, 40), 0);
      if (bg != 255) ExpectCell(3, 40, 1, 12, 3);
    }
  }
}

TEST_F(GraphicsFonts, BackgroundNoneLeavesTheCellAndXorTwiceRestores) {
  FillPageColour(0, 5, 15);
  SetDrawMode(0, 10);
  DrawText(16, 16, "W");
  ExpectCell(16, 16, 'W', 10, 5);

  FillPattern(0);
  uint8_t saved[4][kPlaneBytes];
  std::memcpy(saved, gd.planes[0], sizeof saved);
  // A real background is XORed in as well, so the second draw has to undo both glyph and
  // background pixels.
  gd.textBackground = 6;
  SetDrawMode(24, 9);
  DrawText(5, 100, "Xy\xDB");
  EXPECT_FALSE(PagesEqual(0, saved));
  DrawText(5, 100, "Xy\xDB");
  EXPECT_TRUE(PagesEqual(0, saved));
}

TEST_F(GraphicsFonts, PlaneMaskEightChangesOnlyTheDayNightPlane) {
  FillPattern(0);
  uint8_t saved[4][kPlaneBytes];
  std::memcpy(saved, gd.planes[0], sizeof saved);
  gd.planeMask = 8;
  gd.textBackground = 0;
  SetDrawMode(0, 15);
  DrawText(333, 200, "Hi");
  // Planes 0 to 2 hold the map colours and must stay bit for bit the same.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(std::memcmp(gd.planes[0][k], saved[k], kPlaneBytes), 0);
  EXPECT_NE(std::memcmp(gd.planes[0][3], saved[3], kPlaneBytes), 0);
}

TEST_F(GraphicsFonts, CellsAreClippedAtTheScreenEdges) {
  gd.fontIndex = 0;
  gd.textBackground = 4;
  SetDrawMode(0, 15);
  DrawText(636, 100, "\xDB");   // right edge: columns 636..639 only
  DrawText(-3, 200, "\xDB");    // left edge: columns 0..4 only
  DrawText(300, 345, "\xDB");   // bottom: rows 345..349
  DrawText(300, -10, "\xDB");   // top: rows 0..3
  DrawText(-32000, 20, "AAA");  // wholly outside
  // Font 0 has 14 rows, so this cell covers rows 100..113.
  for (int y = 100; y < 114; ++y) {
    EXPECT_NE(PixelColour(0, 639, y), 0);
    // Rows lie 80 bytes apart without padding, so the byte after column 639 is column 0 of the
    // next row.
    EXPECT_EQ(PixelColour(0, 0, y + 1), 0);  // never into the next row
  }
  for (int y = 200; y < 214; ++y) {
    EXPECT_NE(PixelColour(0, 4, y), 0);
    EXPECT_EQ(PixelColour(0, 5, y), 0);
    EXPECT_EQ(PixelColour(0, 639, y - 1), 0);  // never into the row above
  }
  EXPECT_NE(PixelColour(0, 300, 349), 0);
  EXPECT_NE(PixelColour(0, 300, 0), 0);
  EXPECT_NE(PixelColour(0, 300, 3), 0);
  EXPECT_EQ(PixelColour(0, 300, 4), 0);
  for (int k = 0; k < 4; ++k)
    for (int i = 28000; i < kPlaneBytes; ++i) ASSERT_EQ(gd.planes[0][k][i], 0) << "beyond the picture";
  // Glyph and background are both non-zero, so every cell pixel on the screen counts: 56 + 70 + 40
  // + 32 = 198.
  EXPECT_EQ(SetPixels().size(), 14u * 4 + 14u * 5 + 5u * 8 + 4u * 8);
}

TEST_F(GraphicsFonts, BuiltInSetsAreTheShippedFiles) {
  for (int font : {0, 2}) {
    DataFile file;
    ASSERT_TRUE(OpenRecordFile(file, kFontTable[font].fileName));
    const int rows = kFontTable[font].rows;
    std::vector<uint8_t> glyphs(256 * rows);
    ReadRecords(file, glyphs.data(), 256 * rows / kRecordSize);
    EXPECT_EQ(std::memcmp(FontGlyph(font, 0), glyphs.data(), 256 * rows), 0) << font;
    CloseFile(file);
  }
  const uint32_t before = FreeMemory();
  FontGlyph(0, 'A');
  FontGlyph(2, 'A');
  EXPECT_EQ(FreeMemory(), before);  // no memory taken, no file read
}

TEST_F(GraphicsFonts, FileFontLoadsOnceOnFirstUse) {
  const uint32_t before = FreeMemory();
  gd.fontIndex = 1;
  DrawText(0, 0, "a");
  // 256 glyphs of 9 rows take 2304 bytes.
  EXPECT_EQ(FreeMemory(), before - 256 * 9);
  // A second load would now fail, so the next draw works only from the glyphs already in memory.
  platformOptions.dataDir = DG_TEST_FIXTURES "/graphics_fonts";  // no 8x9.fon there
  DrawText(0, 20, "bc");
  EXPECT_EQ(FreeMemory(), before - 256 * 9);
}

TEST_F(GraphicsFonts, LoadFailuresStopWithTheirRunTimeErrors) {
  struct Case {
    int font;
    const char* dataDir;
    uint32_t freeMemory;
    int code;
  } cases[] = {
      {1, DG_TEST_FIXTURES "/graphics_fonts", 400000, 2},    // file not found
      {3, DG_TEST_FIXTURES "/graphics_fonts", 400000, 100},  // shorter than 256 glyphs
      {3, DG_SOURCE_DATA_DIR, 256 * 6 - 1, 203},             // no memory
  };
  for (const Case& c : cases) {
    gd.romFontsPending = true;
    platformOptions.dataDir = c.dataDir;
    SetFreeMemory(c.freeMemory);
    gd.fontIndex = static_cast<uint8_t>(c.font);
    // Stays -1 if nothing is thrown, which matches no expected code.
    int code = -1;
    try {
      DrawText(0, 0, "x");
    } catch (const RunErrorException& e) {
      code = e.code;
    }
    EXPECT_EQ(code, c.code) << c.font << " " << c.dataDir;
  }
  // The font is loaded before any pixel is written, so a failed load leaves the page clear.
  EXPECT_TRUE(SetPixels().empty());
}

TEST_F(GraphicsFonts, EmptyTextStillPutsThePlaneMaskIntoForce) {
  gd.planeMask = 3;
  SetDrawMode(0, 15);
  gd.planeMask = 15;  // not yet in force
  DrawText(40, 40, "");
  PlotPixelDirect(4, 4);
  // With mask 3 still in force the pixel would read 3.
  EXPECT_EQ(PixelColour(0, 4, 4), 15);
}
