// Parameter interpreter: the settings each parameter leaves, the matching
// order, the hidden number, the COL code and the SHOWZONE listing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "config/params.h"
#include "config/settings.h"
#include "config/zones.h"
#include "graphics/graphics.h"
#include "platform/platform.h"
#include "time/sun.h"

namespace {

// The settings the interpreter writes, compared as a whole so that a
// parameter that changes more than it should is caught.
struct Settings {
  // A new setting has to be added here, in Current and in the output operator; left out, a
  // parameter that wrongly changes it would pass unseen.
  int quiet, showHelpAtStart, legendMode, mapNumber, mainMapNumber;
  int gridOn, gridLabelsOn;
  double gridSpacing;
  int placesOn, markersOn, screenStyle;
  double styleReal;
  int hideChanges, showMn, ps2Bug, keepVideoMemory, useVideoRam, fastMode;
  // The sine of the angle, not the angle, and the one value here taken from sunState.
  double sunAngleSin;
  int preciseSun, twilightOn, moonOn;
  std::vector<int> palette;
  // Compares doubles exactly, so an expected value must be computed to the same last bit as the
  // interpreter's.
  bool operator==(const Settings&) const = default;
};

// The values fill the struct by position. Two neighbouring ints swapped here would still compile,
// so keep the order of the declaration. The palette is copied, which leaves the snapshot untouched
// by later parameters.
Settings Current() {
  return {settings.quiet, settings.showHelpAtStart, settings.legendMode, settings.mapNumber, settings.mainMapNumber,
          settings.gridOn, settings.gridLabelsOn, settings.gridSpacing, settings.placesOn, settings.markersOn,
          settings.screenStyle, settings.styleReal, settings.hideChanges, settings.showMn, settings.ps2Bug,
          settings.keepVideoMemory, settings.useVideoRam, settings.fastMode, sunState.sunAngleSin, settings.preciseSun,
          settings.twilightOn, settings.moonOn, std::vector<int>(screenPalette, screenPalette + 16)};
}

// Lets a failed comparison print both states by name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const Settings& s) {
  os << "quiet=" << s.quiet << " help=" << s.showHelpAtStart << " legend=" << s.legendMode
     << " map=" << s.mapNumber << " mainMap=" << s.mainMapNumber << " grid=" << s.gridOn
     << " labels=" << s.gridLabelsOn << " spacing=" << s.gridSpacing << " places=" << s.placesOn
     << " markers=" << s.markersOn << " style=" << s.screenStyle << " styleReal=" << s.styleReal
     << " hideCh=" << s.hideChanges << " showMn=" << s.showMn << " ps2=" << s.ps2Bug
     << " keepVideo=" << s.keepVideoMemory << " useRam=" << s.useVideoRam << " fast=" << s.fastMode
     << " sunAngleSin=" << s.sunAngleSin << " precise=" << s.preciseSun
     << " twilight=" << s.twilightOn << " moon=" << s.moonOn
     << " palette=";
  for (int v : s.palette) os << v << ",";
  return os;
}

// The start-up settings, with a map number and style that every tested
// parameter would visibly change.
void StartState() {
  // Clearing comes first, since it would wipe the values set below.
  ClearSettings();
  ClearZones();
  settings.quiet = 1;
  settings.showHelpAtStart = 1;
  // None of the values 3, 2 and 0 that SUN, TIME and NONE leave, so each of them shows as a
  // change.
  settings.legendMode = 4;
  settings.mapNumber = 7;
  settings.mainMapNumber = 1;
  settings.screenStyle = 0;
  sunState.sunAngleSin = kSunAngleSinDefault;
  // Differs from the 20 degrees that LINE falls back to, so the fallback is visible.
  settings.gridSpacing = 5.0;
  settings.fastMode = 0;
  // Entry 0 is GMT and is not included in zoneCount; the PC zone and display zone start as copies
  // of it.
  zones.zoneTable[0] = ZoneRecord{"GMT", "GMT", "GMT", 0, 0, 0, 0, ""};
  zones.pcZone = zones.zoneTable[0];
  zones.displayZone = zones.zoneTable[0];
  // The colour parameters write to this global palette, so it has to be restored for each case.
  std::memcpy(screenPalette, kInitialScreenPalette, sizeof(Palette));
}

void Apply(const std::string& text) {
  InterpretParameter(text);
}

class Params : public ::testing::Test {
 protected:
  void SetUp() override { StartState(); }
};

// Each expect edits a copy of the start state. An empty body therefore demands that the parameter
// changes nothing at all.
struct Case {
  const char* parameter;
  void (*expect)(Settings&);  // the change from the start settings
};

// A spacing below 1 falls back to 20, as LINE0.5 and LINE-30 show, while LINE1 keeps its 1. A
// colour code is the last five characters: 31234 means feature 3, with 12 going to palette[3] and
// 34 to palette[3 + 8]. Cases that differ only by a trailing blank pin down which keywords must
// match the whole text.
const Case kCases[] = {
    {"map1", [](Settings& s) { s.mapNumber = 1; }},  // upper-cased before the tests
    {"MAP2", [](Settings& s) { s.mapNumber = 2; }},
    {"MAP", [](Settings& s) { s.mapNumber = 0; }},
    {"MAP1A2", [](Settings& s) { s.mapNumber = 12; }},
    {"MAP2.5", [](Settings& s) { s.mapNumber = 2; }},  // halves to even
    {"MAP3.5", [](Settings& s) { s.mapNumber = 4; }},
    {"MAP-3", [](Settings& s) { s.mapNumber = -3; }},
    {"MAP1-2", [](Settings& s) { s.mapNumber = 0; }},  // not a number
    {"MAP65537", [](Settings& s) { s.mapNumber = 1; }},  // kept in 16 bits
    {"NOMAP", [](Settings& s) { s.mapNumber = 0; }},
    {"MAINMAP", [](Settings& s) { s.mapNumber = 1; }},
    {"NORM", [](Settings&) {}},
    {"REV", [](Settings& s) { s.styleReal = 180.0; s.screenStyle = 1; }},
    {"light", [](Settings& s) { s.screenStyle = 2; }},
    {"DARK", [](Settings& s) { s.screenStyle = 3; }},
    {"REV ", [](Settings&) {}},  // a trailing blank is part of the text
    {"LINE0.5", [](Settings& s) { s.gridSpacing = 20.0; s.gridOn = 1; }},
    {"LINE15", [](Settings& s) { s.gridSpacing = 15.0; s.gridOn = 1; }},
    {"LINE", [](Settings& s) { s.gridSpacing = 20.0; s.gridOn = 1; }},
    {"LINE-30", [](Settings& s) { s.gridSpacing = 20.0; s.gridOn = 1; }},
    {"LINE 10 DEGREES", [](Settings& s) { s.gridSpacing = 10.0; s.gridOn = 1; }},
    {"LINE1", [](Settings& s) { s.gridSpacing = 1.0; s.gridOn = 1; }},
    {"NOLINE", [](Settings&) {}},
    {"SHOWLL", [](Settings& s) { s.gridLabelsOn = 1; }},
    {"SUNANGLE-6", [](Settings& s) { s.sunAngleSin = std::sin(-6.0 * (3.141592653589793 / 180.0)); }},
    {"SUNA", [](Settings& s) { s.sunAngleSin = 0.0; }},
    {"SUN", [](Settings& s) { s.legendMode = 3; }},
    {"TIME", [](Settings& s) { s.legendMode = 2; }},
    {"TIMEB", [](Settings& s) { s.legendMode = 2; }},
    {"TIME ", [](Settings&) {}},
    {"NONE", [](Settings& s) { s.legendMode = 0; }},
    {"HIDECH", [](Settings& s) { s.hideChanges = 1; s.keepVideoMemory = 1; }},
    {"PS2BUG", [](Settings& s) { s.ps2Bug = 1; }},
    {"USERAM", [](Settings& s) { s.useVideoRam = 1; }},
    {"SHOWMN", [](Settings& s) { s.showMn = 1; }},
    {"FAST", [](Settings& s) { s.fastMode = 1; }},
    {"CITY", [](Settings& s) { s.placesOn = 1; }},
    {"NOCITY ", [](Settings&) {}},
    {"MARK", [](Settings& s) { s.markersOn = 1; }},
    {"SOUND", [](Settings& s) { s.quiet = 0; }},
    {"NOCOPY", [](Settings& s) { s.showHelpAtStart = 0; }},
    {"COL01234", [](Settings& s) { s.palette[0] = 12; s.palette[8] = 34; }},
    {"COLOR31234", [](Settings& s) { s.palette[3] = 12; s.palette[11] = 34; }},
    {"color79999", [](Settings& s) { s.palette[7] = 99; s.palette[15] = 99; }},  // above 63 kept
    {"COL   12", [](Settings& s) { s.palette[0] = 0; s.palette[8] = 12; }},    // leading blanks
    {"COL82345", [](Settings&) {}},    // feature 8 does not exist
    {"COLOR3x234", [](Settings&) {}},  // last five are not an integer
    {"COL1234", [](Settings&) {}},     // fewer than eight characters
    {"COLOR31234 ", [](Settings&) {}},
    {"precise", [](Settings& s) { s.preciseSun = 1; }},
    {"PRECISE ", [](Settings&) {}},
    {"PLAINSUN", [](Settings&) {}},  // the default already
    {"twilight", [](Settings& s) { s.twilightOn = 1; }},
    {"NOTWILIGHT", [](Settings&) {}},
    {"TWILIGHTS", [](Settings&) {}},  // exact keywords
    {"Moon", [](Settings& s) { s.moonOn = 1; }},
    {"NOMOON", [](Settings&) {}},
    {"MOON ", [](Settings&) {}},
    {"HELLO", [](Settings&) {}},
    {"", [](Settings&) {}},
};

TEST_F(Params, EachParameterLeavesExactlyItsSettings) {
  for (const Case& c : kCases) {
    // Cases must not build on each other, so the state is reset before the snapshot that expect
    // then edits.
    StartState();
    Settings expected = Current();
    c.expect(expected);
    Apply(c.parameter);
    EXPECT_EQ(Current(), expected) << "parameter \"" << c.parameter << "\"";
  }
}

TEST_F(Params, PreciseAndPlainSunSwitchBothWays) {
  for (const char* text : {"PRECISE", "PLAINSUN", "PRECISE"}) {
    Apply(text);
    // Both words begin with P, so the second letter tells them apart.
    EXPECT_EQ(settings.preciseSun, text[1] == 'R' ? 1 : 0) << text;
  }
}

TEST_F(Params, TwilightAndMoonSwitchBothWays) {
  // The last word for each switch wins: TWILIGHT for the one, NOMOON for the other. Mixing them
  // shows that neither switch disturbs the other.
  for (const char* text : {"TWILIGHT", "MOON", "NOTWILIGHT", "TWILIGHT", "NOMOON"}) Apply(text);
  EXPECT_EQ(settings.twilightOn, 1);
  EXPECT_EQ(settings.moonOn, 0);
  Apply("NOTWILIGHT");
  Apply("MOON");
  EXPECT_EQ(settings.twilightOn, 0);
  EXPECT_EQ(settings.moonOn, 1);
}

TEST_F(Params, KeepVideoMemoryIsRecomputedAfterEveryParameter) {
  // The flag is on only while hideChanges is set and ps2Bug is not. Once PS2BUG has been given, a
  // second HIDECH cannot bring it back.
  Apply("HIDECH");
  EXPECT_EQ(settings.keepVideoMemory, 1);
  Apply("PS2BUG");  // recomputed although PS2BUG says nothing of it
  EXPECT_EQ(settings.keepVideoMemory, 0);
  Apply("HIDECH");
  EXPECT_EQ(settings.keepVideoMemory, 0);

  StartState();
  // Set by hand with hideChanges off, so even a parameter that matches nothing must clear it.
  settings.keepVideoMemory = 1;
  Apply("unknown");
  EXPECT_EQ(settings.keepVideoMemory, 0);
}

TEST_F(Params, SunAngleDefaultAndSixDegrees) {
  Apply("SUNANGLE-0.83333333333333333");  // -50 arc minutes
  // 50 / 60 of a degree is 0.8333, and its sine is 0.01454. The tight tolerance requires the typed
  // number to be read in full double precision.
  EXPECT_NEAR(sunState.sunAngleSin, -0.0145438976515827, 1e-15);
  Apply("SUNANGLE-6");
  EXPECT_NEAR(sunState.sunAngleSin, -0.104528, 1e-6);
  EXPECT_EQ(settings.legendMode, 4);  // SUNA... is not SUN
}

TEST_F(Params, ZoneAndPcZoneDoNotInterfere) {
  // The fields are key, standard name and offset; the key is stored in upper case.
  Apply("zone est est -5");
  ASSERT_EQ(zones.zoneCount, 1);
  EXPECT_EQ(zones.zoneTable[1].zoneKey, "EST");
  EXPECT_EQ(zones.zoneTable[1].standardName, "est");  // ZONE gets the text as typed
  EXPECT_EQ(zones.pcZone.zoneKey, "GMT");

  Apply("PCZONE EST");
  EXPECT_EQ(zones.zoneCount, 1);  // not taken for a ZONE definition
  EXPECT_EQ(zones.pcZone.zoneKey, "EST");
  // The PC zone takes over the offset of the table entry along with its key.
  EXPECT_EQ(zones.pcZone.standardOffset, -5.0);

  // An unknown key puts the PC zone back to GMT rather than leaving EST in place.
  Apply("pczoneXYZ");
  EXPECT_EQ(zones.pcZone.zoneKey, "GMT");
}

// What start-up and the P key warn about: a parameter that passes no
// keyword's test (the test every parameter passes does not count).
TEST(IsKeywordParameter, TellsKeywordsFromWhatChangesNothing) {
  // A keyword is judged by its name, not by whether the rest makes sense: COLORx counts although
  // it holds no valid colour code, and MA is too short for MAP.
  const struct {
    const char* text;
    bool keyword;
  } cases[] = {
      {"city", true},        {"CTIY", false},         {"MAP99", true},   {"map", true},
      {"?", true},           {"NOCITY ", false},      {"", false},       {"LINE 10 DEGREES", true},
      {"SUNANGLE-6", true},  {"COLORx", true},        {"tzone X", true}, {"MOON", true},
      {"MA", false},         {"# my settings", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsKeywordParameter(c.text), c.keyword) << '"' << c.text << '"';
  // Only the first 80 characters count: a keyword's tail past them is not seen.
  EXPECT_FALSE(IsKeywordParameter(std::string(80, 'X') + "CITY"));
}

TEST(ExtractNumber, GathersSignsPointsAndDigits) {
  // Everything but minus signs, points and digits is dropped, and what remains is read as one
  // number: 1e5 becomes 15 and x+3 becomes 3. If the remainder is no number, as with 1-2 or 1.2.3,
  // the result is 0.
  struct {
    const char* text;
    double value;
  } cases[] = {
      {"MAP1A2", 12.0}, {"SUNANGLE-0.8333", -0.8333}, {"LINE 10 DEGREES", 10.0},
      {"", 0.0}, {"-", 0.0}, {"1-2", 0.0}, {"1.2.3", 0.0}, {".", 0.0}, {"-.", 0.0},
      {".5", 0.5}, {"5.", 5.0}, {"-.25", -0.25}, {"x+3", 3.0}, {"1e5", 15.0},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractNumber(c.text), c.value) << c.text;
}

TEST(EquinoxInstant, ReadsTheSixFieldsAndExpandsShortYears) {
  // The fields run year, month, day, hour, minute, second. Day 1 is 1 January 1945, so 20 March
  // 1946 is 365 + 79 = 444, and 15:28 adds 928 / 1440 = 0.6444 of a day. Slashes and blanks
  // separate fields alike.
  struct {
    const char* text;
    DayNumber instant;
  } cases[] = {
      {"EQUI 89/3/20/15/28/0", 16150.644444444444},
      {"EQUI 1989 3 20 15 28 0", 16150.644444444444},  // blanks and a four-digit year
      {"EQUI 45/3/20/0/0/0", 36604.0},                 // 45 is 2045
      {"EQUI 46/3/20/0/0/0", 444.0},                   // 46 is 1946
      {"EQUI 00/1/1/0/0/0", 20089.0},
  };
  for (const auto& c : cases) EXPECT_EQ(EquinoxInstant(c.text), c.instant) << c.text;
}

// The rows of the console from the cursor's first row up to the cursor.
std::vector<std::string> ConsoleRows(int from, int count) {
  std::vector<std::string> rows;
  const ConsoleScreen& screen = Console();
  // The first row is given counting from 1 while the cells count from 0, so from 1 and count 5
  // read rows 0 to 4. The range must lie within the screen.
  for (int r = from - 1; r < from - 1 + count; ++r) {
    std::string row;
    for (int c = 0; c < kConsoleColumns; ++c) row += static_cast<char>(screen.cells[r][c].character);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    // Trailing blanks are gone by now, so an unused row compares equal to an empty string.
    rows.push_back(row);
  }
  return rows;
}

TEST_F(Params, ShowZoneListsTheTableThenPcAndDisplayZone) {
  zones.zoneTable[1] = ZoneRecord{"EST", "EST", "EDT", -5, -4, 16163.291667, 16373.25, ""};
  zones.zoneCount = 1;
  // Makes the display zone differ from the PC zone, so listing the two in the wrong order would be
  // noticed.
  zones.displayZone = zones.zoneTable[1];
  // Puts the listing at the top of the screen, where ConsoleRows(1, 5) looks for it.
  ConsoleClear();
  Apply("showzone");
  // Numbering runs on past the table: with zoneCount 1 the entries are 0 and 1, the PC zone is 2
  // and the display zone 3. The empty fifth row shows that the listing stops there.
  const std::vector<std::string> expected = {
      "   0     GMT     GMT     GMT     0.000     0.000       0.000000       0.000000",
      "   1     EST     EST     EDT    -5.000    -4.000   16163.291667   16373.250000",
      "   2     GMT     GMT     GMT     0.000     0.000       0.000000       0.000000",
      "   3     EST     EST     EDT    -5.000    -4.000   16163.291667   16373.250000",
      "",
  };
  EXPECT_EQ(ConsoleRows(1, 5), expected);
}

}  // namespace
