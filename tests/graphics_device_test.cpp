// Graphics device: drawing state, mode sets, pages, screen switch, whole-page operations, pictures.
#include <gtest/gtest.h>

#include "graphics_testing.h"

// The device state lives in the global gd, and the tests write its fields directly, so each test
// starts by setting it up afresh.
class GraphicsDevice_ : public ::testing::Test {
 protected:
  void SetUp() override { SetUpGraphicsTest(); }
};

TEST_F(GraphicsDevice_, SetDrawModeKeepsValuesOutsideTheAcceptedSets) {
  // Each row starts from mode 24, colour 3 and mask 9. Mode and colour are judged separately: {16,
  // -1} takes the mode but keeps colour 3.
  struct Case {
    int mode, colour;
    uint8_t wantMode, wantColour;
  } cases[] = {
      {5, 16, 24, 3},     // nothing changes
      {8, 16, 8, 3},      // AND, colour kept
      {255, 255, 24, 3},  // current state put into force
      {0, 12, 0, 12},
      {16, -1, 16, 3},
  };
  for (const Case& c : cases) {
    gd.combineMode = 24;
    gd.drawColour = 3;
    gd.planeMask = 9;
    // 0xEE matches none of the expected values, so the checks below show that SetDrawMode writes
    // all three active fields even when it refuses both arguments.
    gd.activeMode = gd.activeColour = gd.activeMask = 0xEE;
    SetDrawMode(c.mode, c.colour);
    EXPECT_EQ(gd.combineMode, c.wantMode) << c.mode;
    EXPECT_EQ(gd.drawColour, c.wantColour) << c.colour;
    EXPECT_EQ(gd.activeMode, c.wantMode);
    EXPECT_EQ(gd.activeColour, c.wantColour);
    EXPECT_EQ(gd.activeMask, 9);
  }
}

TEST_F(GraphicsDevice_, SetCombineModeSelectsXorOnlyForTwo) {
  // The argument is not a combineMode value: passing 24 gives 0, and 2 is what gives 24.
  for (int mode : {0, 1, 3, 24}) {
    SetCombineMode(mode);
    EXPECT_EQ(gd.combineMode, 0) << mode;
  }
  SetCombineMode(2);
  EXPECT_EQ(gd.combineMode, 24);
  EXPECT_EQ(gd.activeMode, 24);
}

TEST_F(GraphicsDevice_, FirstModeSetClearsEvenWhenMemoryIsKept) {
  SetGraphicsDefaults();  // firstModeSet again
  FillPattern(0);
  FillPattern(1, 7);
  SetGraphicsMode(true);
  EXPECT_TRUE(SetPixels(0).empty());
  EXPECT_TRUE(SetPixels(1).empty());
  EXPECT_FALSE(gd.firstModeSet);

  // The first mode set left page 1 empty, and an empty page could not show whether a later set
  // keeps memory, so it gets a pattern again.
  FillPattern(1, 7);
  uint8_t saved[4][kPlaneBytes];
  std::memcpy(saved, gd.planes[1], sizeof saved);
  // Both pages start at 1 so that their return to 0 is visible.
  gd.drawPage = gd.shownPage = 1;
  SetGraphicsMode(true);  // later sets keep video memory
  EXPECT_TRUE(PagesEqual(1, saved));
  EXPECT_EQ(gd.drawPage, 0);
  EXPECT_EQ(gd.shownPage, 0);
  EXPECT_EQ(std::memcmp(gd.loadedPalette, kAdapterDefaultPalette, kPaletteSize), 0);

  SetGraphicsMode(false);
  EXPECT_TRUE(SetPixels(1).empty());
}

TEST_F(GraphicsDevice_, TextModeOverwritesPageZeroAndKeepsPageOne) {
  FillPageColour(0, 5, 15);
  FillPattern(1);
  uint8_t saved[4][kPlaneBytes];
  std::memcpy(saved, gd.planes[1], sizeof saved);
  SetTextMode();
  EXPECT_TRUE(gd.textMode);
  EXPECT_TRUE(PagesEqual(1, saved));
  // Row 100 starts as 640 pixels of colour 5. A count below 640 shows that text mode wrote there
  // without fixing what it wrote.
  int colour5 = 0;
  for (int x = 0; x < 640; ++x) colour5 += PixelColour(0, x, 100) == 5;
  EXPECT_LT(colour5, 640);
}

TEST_F(GraphicsDevice_, SelectPagesTakesOneForPageOneAndAnythingElseForZero) {
  SelectPages(1, 1);
  EXPECT_EQ(gd.shownPage, 1);
  EXPECT_EQ(gd.drawPage, 1);
  SelectPages(2, -1);
  EXPECT_EQ(gd.shownPage, 0);
  EXPECT_EQ(gd.drawPage, 0);
}

TEST_F(GraphicsDevice_, SwitchToTextSavesThePictureOnlyWhenPageZeroIsShown) {
  gd.pagesRecorded = true;
  gd.graphicsActive = true;
  FillPageColour(0, 6, 15);
  FillPageColour(1, 2, 15);
  // The shown page comes first and the draw page second.
  SelectPages(1, 0);
  SwitchScreen(0, {});  // page 1 shown: nothing copied
  EXPECT_EQ(PixelColour(1, 10, 10), 2);
  EXPECT_FALSE(gd.graphicsActive);
  EXPECT_EQ(gd.shownPage, 1);

  SwitchScreen(1, {});  // back: mode set keeps nothing (keepVideoMemory off), restore copy
  // Page 0 lost colour 6 in the mode set, so it is filled again. Page 1 last held 2, so finding 6
  // there proves the save.
  FillPageColour(0, 6, 15);
  SwitchScreen(8, {});  // page 0 shown: saved into page 1
  EXPECT_EQ(PixelColour(1, 10, 10), 6);
}

TEST_F(GraphicsDevice_, SwitchBackToGraphicsRestoresFromPageOneWhenMemoryIsKept) {
  // The first member keeps video memory. Text mode overwrites page 0, so the picture survives only
  // as the copy on page 1, which a clearing mode set would wipe before the restore.
  const ScreenSettings keep = {true, false};
  gd.pagesRecorded = true;
  gd.graphicsActive = true;
  FillPattern(0);
  uint8_t saved[4][kPlaneBytes];
  std::memcpy(saved, gd.planes[0], sizeof saved);
  SwitchScreen(0, keep);
  SwitchScreen(1, keep);
  EXPECT_TRUE(PagesEqual(0, saved));
  EXPECT_TRUE(gd.graphicsActive);
  EXPECT_FALSE(gd.textMode);
}

TEST_F(GraphicsDevice_, SwitchWhileInGraphicsOnlyReloadsThePaletteAndMask) {
  gd.graphicsActive = true;
  gd.pagesRecorded = true;
  FillPattern(0);
  // Page 1 differs from page 0's pattern, so an unwanted restore copy would show up in the
  // comparison.
  FillPageColour(1, 1, 15);
  uint8_t saved[4][kPlaneBytes];
  std::memcpy(saved, gd.planes[0], sizeof saved);
  gd.planeMask = 15;
  screenPalette[3] = 33;
  SwitchScreen(1, {});
  EXPECT_TRUE(PagesEqual(0, saved));  // no mode set, no restore copy
  EXPECT_EQ(gd.loadedPalette[3], 33);
  EXPECT_EQ(gd.planeMask, 8);
  // screenPalette is a global outside gd, so the changed entry is put back here. The checks above
  // are EXPECT, which lets the test reach this line even after a failure.
  std::memcpy(screenPalette, kInitialScreenPalette, kPaletteSize);
}

TEST_F(GraphicsDevice_, SwitchFlagsChoosePagesAndTheDayNightPlane) {
  // Bit 0 is set in each row. Adding 2 draws on page 1, 4 shows page 1, and 8 or 16 sets plane 3
  // from lit. So 9 = 1 + 8 fills plane 3 with 0xFF when lit and with 0 when not, but leaves it
  // alone for a full-colour map.
  struct Case {
    int flags;
    bool lit;
    bool fullColour;
    int drawPage, shownPage;
    int plane3;  // -1: left alone
  } cases[] = {
      {3, false, false, 1, 0, -1}, {5, false, false, 0, 1, -1}, {9, true, false, 0, 0, 1},
      {9, false, false, 0, 0, 0},  {17, true, false, 0, 0, 1},  {9, true, true, 0, 0, -1},
  };
  for (const Case& c : cases) {
    // SetUp runs once per test, not once per row, so the loop resets the device itself.
    SetUpGraphicsTest();
    gd.graphicsActive = true;
    gd.fullColourMap = c.fullColour;
    FillPattern(0);
    FillPattern(1);
    uint8_t before[2][4][kPlaneBytes];
    std::memcpy(before, gd.planes, sizeof before);
    SwitchScreen(c.flags, {false, c.lit});
    EXPECT_EQ(gd.drawPage, c.drawPage) << c.flags;
    EXPECT_EQ(gd.shownPage, c.shownPage) << c.flags;
    // Planes 0 to 2 must stay as they were on both pages, whatever the flags.
    for (int page = 0; page < 2; ++page)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(std::memcmp(gd.planes[page][k], before[page][k], kPlaneBytes), 0);
    const uint8_t* p3 = gd.planes[c.drawPage][3];
    if (c.plane3 < 0) {
      EXPECT_EQ(std::memcmp(p3, before[c.drawPage][3], kPlaneBytes), 0) << c.flags;
    } else {
      for (int i = 0; i <= gd.pageLastByte; ++i) ASSERT_EQ(p3[i], c.plane3 ? 0xFF : 0) << c.flags << " " << i;
      EXPECT_EQ(p3[gd.pageLastByte + 1], before[c.drawPage][3][gd.pageLastByte + 1]);  // beyond the picture
    }
  }
}

TEST_F(GraphicsDevice_, FillPageCombinesOnTheGivenPlanesAndRestoresTheMask) {
  FillPattern(0);
  uint8_t before[4][kPlaneBytes];
  std::memcpy(before, gd.planes[0], sizeof before);
  gd.planeMask = 1;
  // Colour 6 has bit 2 set and bit 3 clear, so XOR inverts plane 2 and leaves plane 3 as it was.
  // Plane 1 also has its colour bit set but is not among the planes given.
  FillPage(0b0110, 0b1100, 24);  // XOR colour 6 into planes 2 and 3
  EXPECT_EQ(gd.activeMask, 1);
  EXPECT_EQ(gd.combineMode, 24);
  for (int i : {0, 500, 27999}) {
    EXPECT_EQ(gd.planes[0][0][i], before[0][i]);
    EXPECT_EQ(gd.planes[0][1][i], before[1][i]);
    EXPECT_EQ(gd.planes[0][2][i], static_cast<uint8_t>(~before[2][i]));
    EXPECT_EQ(gd.planes[0][3][i], before[3][i]);
  }
  // The picture takes 640 * 350 / 8 = 28000 bytes per plane, so byte 28000 is the first one beyond
  // it.
  EXPECT_EQ(gd.planes[0][2][28000], before[2][28000]);
  // 255 is no colour, so 6 stays. Its bits 0 and 3 are clear, and AND with 0 clears those planes.
  FillPage(255, 15, 8);  // AND with colour 6 kept
  EXPECT_EQ(gd.planes[0][0][7], 0);
  EXPECT_EQ(gd.planes[0][3][7], 0);
}

TEST_F(GraphicsDevice_, CopyAndColourFillCoverThePictureBytesOfTheSelectedPlanes) {
  FillPattern(0);
  // Another seed makes the pages differ, so the planes left out of the copy can be told from the
  // copied ones.
  FillPattern(1, 99);
  CopyPage(0, 1, 0b0101);
  EXPECT_EQ(std::memcmp(gd.planes[1][0], gd.planes[0][0], 28000), 0);
  EXPECT_NE(std::memcmp(gd.planes[1][1], gd.planes[0][1], 28000), 0);
  EXPECT_EQ(std::memcmp(gd.planes[1][2], gd.planes[0][2], 28000), 0);
  EXPECT_NE(gd.planes[1][0][30000], gd.planes[0][0][30000]);

  FillPageColour(0, 1, 15);
  for (int y : {0, 175, 349})
    for (int x : {0, 333, 639}) EXPECT_EQ(PixelColour(0, x, y), 1);
}

TEST_F(GraphicsDevice_, ReplaceColourComparesAllFourPlanes) {
  // 14 differs from 6 only in plane 3 and 7 only in plane 0, so a comparison that skipped either
  // plane would change them too.
  const int colours[] = {6, 14, 3, 6, 0, 7};
  for (int x = 0; x < 6; ++x) {
    gd.drawColour = static_cast<uint8_t>(colours[x]);
    PlotPixelDirect(static_cast<int16_t>(x), 5);
  }
  // The replacement is written through the combine mode. Mode 0 stores 3 as it is, while XOR would
  // turn 6 into 6 ^ 3 = 5.
  SetCombineMode(0);
  ReplaceColour(6, 3);
  const int want[] = {3, 14, 3, 3, 0, 7};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(PixelColour(0, x, 5), want[x]) << x;
  ReplaceColour(0, 9);  // the untouched background too
  EXPECT_EQ(PixelColour(0, 4, 5), 9);
  EXPECT_EQ(PixelColour(0, 639, 349), 9);
  EXPECT_EQ(PixelColour(0, 1, 5), 14);
}

TEST(GraphicsPicture, EgaColoursHaveFourLevelsPerGun) {
  // Bits 0 to 2 add 0xAA to blue, green and red, and bits 3 to 5 add 0x55 in the same order. So 20
  // = 16 + 4 is red 0xAA with green 0x55, 0xAA5500.
  struct Case {
    uint8_t value;
    uint32_t rgb;
  } cases[] = {{0, 0x000000}, {4, 0xAA0000}, {1, 0x0000AA}, {16, 0x005500}, {2, 0x00AA00},
               {62, 0xFFFF55}, {9, 0x0000FF}, {63, 0xFFFFFF}, {60, 0xFF5555}, {20, 0xAA5500}};
  for (const Case& c : cases) EXPECT_EQ(EgaColourRgb(c.value), c.rgb) << int(c.value);
}

TEST_F(GraphicsDevice_, PictureOfTheShownPageThroughTheLoadedPalette) {
  LoadPalette(kInitialScreenPalette);
  gd.drawColour = 9;
  PlotPixelDirect(0, 0);
  gd.drawColour = 15;
  PlotPixelDirect(639, 349);
  SelectPages(1, 1);
  gd.drawColour = 4;
  PlotPixelDirect(7, 1);
  static uint8_t indices[640 * 350];
  uint32_t rgb[16];
  RenderShownPicture(indices, rgb);
  EXPECT_EQ(rgb[0], 0xAA0000u);
  EXPECT_EQ(rgb[9], 0x5555FFu);
  EXPECT_EQ(rgb[15], 0xFFFFFFu);
  std::set<int> lit;
  for (int i = 0; i < 640 * 350; ++i)
    if (indices[i]) lit.insert(i);
  // Pixel (7, 1) has index 1 * 640 + 7 = 647. The pixels plotted earlier at both corners of page 0
  // must not appear.
  EXPECT_EQ(lit, (std::set<int>{647}));  // only page 1's pixel (7, 1)
  EXPECT_EQ(indices[647], 4);
  SelectPages(0, 0);
  RenderShownPicture(indices, rgb);
  EXPECT_EQ(indices[0], 9);
  EXPECT_EQ(indices[640 * 350 - 1], 15);
  EXPECT_EQ(indices[647], 0);
}

TEST_F(GraphicsDevice_, PictureOfTheTextScreenUsesTheBuiltInFontAndAttributes) {
  SetTextMode();
  LoadPalette(kStandardPalette);
  // The high half of 0x4C is background 4 and the low half foreground 12. It is set before the
  // clear, so the blanks take background 4 as well.
  ConsoleSetAttribute(0x4C);
  ConsoleClear();
  ConsoleWrite("\xDB");  // full block at column 1, row 1
  static uint8_t indices[640 * 350];
  uint32_t rgb[16];
  RenderShownPicture(indices, rgb);
  EXPECT_EQ(rgb[12], EgaColourRgb(60));
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(indices[y * 640 + x], 12) << x << "," << y;
  EXPECT_EQ(indices[8], 4);                    // next cell: a blank in the background colour
  EXPECT_EQ(indices[349 * 640 + 639], 4);      // last cell
}

// The look-up renderers against the pixel-by-pixel colour of a page of noise
// (every pair of neighbouring pixels' colours occurs) through 16 distinct
// colours: indices for the whole picture, and the frontends' opaque pixels for
// the whole picture, a range of rows and the last row alone (graphics and
// text screen).
TEST_F(GraphicsDevice_, PictureRenderersAgreeWithEachPixel) {
  uint32_t seed = 12345;
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < kPlaneBytes; ++i) {
      // The fixed start value gives the same noise on each run, and unsigned overflow wraps by
      // definition. The byte comes from bits 16 to 23 because the low bits of such a generator
      // repeat quickly.
      seed = seed * 1103515245u + 12345u;
      gd.planes[1][k][i] = static_cast<uint8_t>(seed >> 16);
    }
  SelectPages(1, 0);
  LoadPalette(kStandardPalette);
  static uint8_t indices[640 * 350];
  uint32_t rgb[16];
  RenderShownPicture(indices, rgb);
  // With two equal colours, a wrong index could still give the right pixel and pass the checks
  // below.
  ASSERT_EQ(std::set<uint32_t>(rgb, rgb + 16).size(), 16u);
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(indices[y * 640 + x], PixelColour(1, x, y)) << x << "," << y;

  static uint32_t pixels[640 * 350];
  // Text cells are 14 rows high, so 13 to 29 starts on the last row of one line of cells and ends
  // inside the third.
  const struct {
    int first, last;
  } ranges[] = {{0, 349}, {13, 29}, {349, 349}};
  for (const bool text : {false, true}) {
    if (text) {
      SetTextMode();
      ConsoleSetAttribute(0x4C);
      ConsoleWrite("Dayglobe \xDB\xB1");
      // indices and rgb are the expected values for PictureRows, so they must be rendered again
      // once the screen changes.
      RenderShownPicture(indices, rgb);
    }
    for (const auto& range : ranges) {
      PictureRows(range.first, range.last, pixels);
      // The first row asked for lands at the start of pixels: in the range from 13, picture row 13
      // is buffer row 0.
      for (int y = range.first; y <= range.last; ++y)
        for (int x = 0; x < 640; ++x)
          ASSERT_EQ(pixels[(y - range.first) * 640 + x], 0xFF000000u | rgb[indices[y * 640 + x]])
              << x << "," << y << (text ? " text" : "");
    }
  }
}
