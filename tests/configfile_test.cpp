// Configuration file: which lines reach the interpreter, cut how, and the
// precedence of map1, the file and the command line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/configfile.h"
#include "config/params.h"
#include "config/settings.h"
#include "config/zones.h"
#include "graphics/graphics.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

void StartState() {
  ClearSettings();
  ClearZones();
  settings.quiet = 1;
  settings.legendMode = 4;
  settings.mapNumber = 1;
  settings.mainMapNumber = 1;
  zones.zoneTable[0] = ZoneRecord{"GMT", "GMT", "GMT", 0, 0, 0, 0, ""};
  zones.pcZone = zones.zoneTable[0];
  zones.displayZone = zones.zoneTable[0];
  std::memcpy(screenPalette, kInitialScreenPalette, sizeof(Palette));
}

void Apply(const std::string& text) {
  InterpretParameter(text);
}

// Feeds text to the line loop as the contents of an open file.
void ReadFromMemory(const std::string& text) {
  DataFile file;
  file.bytes.assign(text.begin(), text.end());
  file.open = true;
  InterpretConfigurationLines(file);
}

// A fresh current folder (and an empty data folder, so the shipped
// dgconfig.dat is not found) for the duration of a test.
class ConfigFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    StartState();
    saved = fs::current_path();
    root = fs::temp_directory_path() / ("dg_config_test_" + std::to_string(getpid()));
    fs::create_directories(root / "cwd");
    fs::create_directories(root / "data");
    fs::current_path(root / "cwd");
    savedDataDir = platformOptions.dataDir;
    platformOptions.dataDir = (root / "data").string();
  }
  void TearDown() override {
    fs::current_path(saved);
    platformOptions.dataDir = savedDataDir;
    fs::remove_all(root);
  }
  void WriteConfig(const std::string& text) {
    std::ofstream(root / "cwd" / "dgconfig.dat", std::ios::binary) << text;
  }
  fs::path saved, root;
  std::string savedDataDir;
};

TEST_F(ConfigFolder, MissingFileChangesNothing) {
  ReadConfigurationFile();
  EXPECT_EQ(settings.mapNumber, 1);
  EXPECT_EQ(settings.gridOn, 0);
  EXPECT_EQ(settings.placesOn, 0);
}

TEST_F(ConfigFolder, CommandLineOverridesFileWhichOverridesMap1) {
  WriteConfig("MAP2\r\nLINE15\r\nCITY\r\n");
  Apply("map1");
  ReadConfigurationFile();
  Apply("NOCITY");  // the command line comes later
  EXPECT_EQ(settings.mapNumber, 2);
  EXPECT_EQ(settings.gridOn, 1);
  EXPECT_EQ(settings.gridSpacing, 15.0);
  EXPECT_EQ(settings.placesOn, 0);
}

TEST(ConfigLines, ShortLinesAreSkipped) {
  StartState();
  // "?" would show the help screen and "NO" matches nothing anyway; with
  // three characters REV is a parameter.
  ReadFromMemory("\n?\nNO\n  \nREV\n");
  EXPECT_EQ(settings.screenStyle, 1);
  StartState();
  ReadFromMemory("");
  EXPECT_EQ(settings.screenStyle, 0);
}

TEST(ConfigLines, LineEndsAndTheLastLineWithoutOne) {
  StartState();
  ReadFromMemory("CITY\r\nMARK\nSOUND");
  EXPECT_EQ(settings.placesOn, 1);
  EXPECT_EQ(settings.markersOn, 1);
  EXPECT_EQ(settings.quiet, 0);
}

TEST(ConfigLines, ExactKeywordsMustMatchTheWholeLine) {
  StartState();
  ReadFromMemory("TIME \nLINE 10 DEGREES\n");
  EXPECT_EQ(settings.legendMode, 4);
  EXPECT_EQ(settings.gridSpacing, 10.0);
}

TEST(ConfigLines, LongLinesAreInterpretedWithTheirFirst80Characters) {
  // The colour code reads the last five characters: of the first 80 they
  // are 01234 (feature 0 := 12 / 34); of the whole line they are 99999.
  std::string line = "COLOR";
  line += std::string(75 - line.size(), ' ');
  line += "01234";
  ASSERT_EQ(line.size(), 80u);
  line += std::string(40, '9');
  StartState();
  ReadFromMemory(line + "\nCITY\n");
  EXPECT_EQ(screenPalette[0], 12);
  EXPECT_EQ(screenPalette[8], 34);
  EXPECT_EQ(settings.placesOn, 1);  // the rest of the long line was skipped, the next line read
}

TEST(ConfigLines, ZoneLinesKeepTheirBlanks) {
  StartState();
  ReadFromMemory("ZONE EST EST -5 EDT -4 89/4/2/7 89/10/29/6\nPCZONE EST\n");
  ASSERT_EQ(zones.zoneCount, 1);
  EXPECT_EQ(zones.zoneTable[1].daylightName, "EDT");
  EXPECT_EQ(zones.pcZone.zoneKey, "EST");
}

}  // namespace
