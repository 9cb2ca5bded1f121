// Colour sets: the change-line scan, the editor screen and its key-driven
// loop, and the built-in tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/colours.h"
#include "config/params.h"
#include "graphics/graphics.h"
#include "platform/backend.h"

namespace {

// The swatch character (code 219) as the transcript writes it: UTF-8 "█".
const std::string kBlock = "\u2588";

std::vector<std::string> Blocks(std::vector<std::string> lines) {
  for (std::string& line : lines)
    for (size_t at; (at = line.find('@')) != std::string::npos;) line.replace(at, 1, kBlock);
  return lines;
}

std::vector<int> PaletteNow() { return std::vector<int>(screenPalette, screenPalette + 17); }

void ResetPalette() { std::memcpy(screenPalette, kInitialScreenPalette, sizeof(Palette)); }

TEST(ColourChange, ScanSetsOneEntryOrNothing) {
  struct {
    const char* line;
    int entry;  // -1: nothing changes
    int value;
  } cases[] = {
      {"3 rgB", 3, 0x20 + 0x10 + 0x01},
      {"11", 11, 0},           // a digit and no letter: black
      {"15rgbRGB", 15, 63},
      {"R 1 2", 12, 0x04},     // digits and letters in any order
      {"R", 0, 0x04},          // no digit: entry 0
      {"r", 0, 0x20},          // letters are case-sensitive
      {"007 bb", 7, 0x08},
      {"1x!g-", 1, 0x10},
      {"16rgb", -1, 0},
      {"99999999999999999999999 R", -1, 0},  // no wrap-around back into 0..15
  };
  for (const auto& c : cases) {
    ResetPalette();
    std::vector<int> expected = PaletteNow();
    if (c.entry >= 0) expected[c.entry] = c.value;
    EXPECT_EQ(ApplyColourChange(c.line), c.entry >= 0) << c.line;
    EXPECT_EQ(PaletteNow(), expected) << c.line;
  }
}

TEST(ColourTables, InitialPaletteReadsAsItsLetterForm) {
  // dark / light of each feature, as the editor shows them
  const char* letters[kFeatureCount][2] = {
      {"R", "rgbR"}, {"B", "rgbB"}, {"g", "G"}, {"G", "rgbG"},
      {"", "rgbRGB"}, {"rgbRG", "rgbRG"}, {"bB", "B"}, {"rgbRGB", "rgbRGB"},
  };
  for (int i = 0; i < kFeatureCount; ++i)
    for (int j = 0; j < 2; ++j) {
      uint8_t v = 0;
      for (const char* p = letters[i][j]; *p; ++p)
        for (const ColourLetter& c : colourLetters)
          if (c.letter == *p) v |= c.bit;
      EXPECT_EQ(kInitialScreenPalette[8 * j + i], v) << featureNames[i] << " " << j;
    }
  for (const char* name : featureNames) EXPECT_EQ(std::strlen(name), 10u);
}

// Runs the editor with a key script and a transcript of its console lines.
class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformState();
    ResetPalette();
    logPath = std::filesystem::temp_directory_path() /
              ("dg_colours_test_" + std::to_string(getpid()) + ".log");
  }
  void TearDown() override { std::filesystem::remove(logPath); }

  std::vector<std::string> Run(const std::string& keys) {
    platformOptions.keys = keys;
    std::string error;
    EXPECT_TRUE(LoadKeyScript(error)) << error;
    EXPECT_TRUE(OpenLog(logPath.string()));
    InterpretParameter("cset");
    CloseLog();
    std::ifstream in(logPath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::filesystem::path logPath;
};

TEST_F(Editor, ShowsTheTableAndTakesChangesUntilAnEmptyLine) {
  const std::vector<std::string> log = Run("3 rgB\n16rgb\n\n");
  std::vector<int> expected(kInitialScreenPalette, kInitialScreenPalette + 17);
  expected[3] = 49;
  EXPECT_EQ(PaletteNow(), expected);
  EXPECT_TRUE(ScriptUsedUp());
  EXPECT_EQ(Console().attribute, 0x0E);

  // "@" stands for the full-block character of the swatches.
  const std::vector<std::string> firstScreen = Blocks({
      "console: ",
      "console:  feature             dark   ##           light  ##",
      "console: ",
      "console:  pltcl bdy       R   @@@@@@  0    rgbR   @@@@@@  8    ",
      "console:  ocean             B @@@@@@  1    rgb  B @@@@@@  9    ",
      "console:  land          g     @@@@@@  2        G  @@@@@@ 10    ",
      "console:  land/water       G  @@@@@@  3    rgb G  @@@@@@ 11    ",
      "console:  text b/f            @@@@@@  4    rgbRGB @@@@@@ 12    ",
      "console:  aux text     rgbRG  @@@@@@  5    rgbRG  @@@@@@ 13    ",
      "console:  LL Lines       b  B @@@@@@  6         B @@@@@@ 14    ",
      "console:  frame        rgbRGB @@@@@@  7    rgbRGB @@@@@@ 15    ",
      "console: ",
  });
  ASSERT_GE(log.size(), firstScreen.size());
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + firstScreen.size()), firstScreen);
  // Three screens, one per line typed; the second shows entry 3 as rg   B.
  int prompts = 0, changed = 0;
  for (const std::string& line : log) {
    if (line.find("Enter change ## and rgb Code - ") != std::string::npos) ++prompts;
    if (line.find(" land/water   rg   B ") != std::string::npos) ++changed;
  }
  EXPECT_EQ(prompts, 3);
  EXPECT_EQ(changed, 2);
}

TEST_F(Editor, EmptyLineLeavesAtOnce) {
  Run("\n");
  EXPECT_EQ(PaletteNow(), std::vector<int>(kInitialScreenPalette, kInitialScreenPalette + 17));
}

// The editor shows itself through screenPalette; on leaving, the text mode is
// set again, so the help screen or prompt that follows has its usual colours,
// on a screen cleared in the normal attribute (not the editor's red).
TEST_F(Editor, LeavesTheTextModeWithTheDefaultPaletteOnAClearedScreen) {
  Run("11\n\n");
  EXPECT_TRUE(gd.textMode);
  EXPECT_EQ(std::vector<int>(gd.loadedPalette, gd.loadedPalette + 17),
            std::vector<int>(kAdapterDefaultPalette, kAdapterDefaultPalette + 17));
  for (const auto& row : Console().cells)
    for (const ConsoleCell& cell : row) ASSERT_EQ(cell.attribute, 0x0E);
}

}  // namespace
