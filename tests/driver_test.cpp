// Driver end to end: in-process headless runs checked through the transcript and exit code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "driver/mainloop.h"
#include "driver/exit.h"
#include "driver/run.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "driver/update.h"
#include "graphics/graphics.h"
#include "config/zones.h"
#include "places/places.h"
#include "places/redraw.h"
#include "platform/backend.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// A data folder with the world and polar maps and the fonts only, so that no
// place file or configuration file takes part unless a test adds one.
// The folder is removed when the test program ends.
const fs::path& TestRoot() {
  struct Root {
    fs::path path = fs::temp_directory_path() / ("dg_driver_test_" + std::to_string(getpid()));
    Root() {
      fs::remove_all(path);
      fs::create_directories(path / "data");
      for (const char* name : {"Map1.EGA", "Map2.EGA", "14x9.fon", "8x9.fon", "8x8.fon", "4x6.fon"})
        fs::copy_file(fs::path(DG_SOURCE_DATA_DIR) / name, path / "data" / name);
    }
    ~Root() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  };
  static const Root root;
  return root.path;
}

struct RunResult {
  int code = -1;
  std::vector<std::string> log;      // transcript lines
  std::vector<std::string> legend;   // the "text X Y COLOUR STRING" lines
};

// Runs the program in an empty current folder (plus files) and reads its log.
RunResult RunProgram(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& files = {}) {
  static int counter = 0;
  const fs::path folder = TestRoot() / ("run" + std::to_string(++counter));
  fs::create_directories(folder);
  for (const auto& [name, content] : files) std::ofstream(folder / name, std::ios::binary) << content;
  const fs::path logPath = folder / "transcript.log";
  args.insert(args.begin(), {"dayglobe", "--headless", "--data", (TestRoot() / "data").string(),
                             "--log", logPath.string()});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());

  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  RunResult run;
  run.code = RunDayglobe(static_cast<int>(argv.size()), argv.data());
  fs::current_path(previous);

  std::ifstream in(logPath);
  for (std::string line; std::getline(in, line);) {
    run.log.push_back(line);
    if (line.rfind("text ", 0) == 0) run.legend.push_back(line);
  }
  return run;
}

bool Contains(const std::vector<std::string>& lines, const std::string& wanted) {
  for (const std::string& l : lines)
    if (l == wanted) return true;
  return false;
}

// The time part "yy/mm/dd hh:mm:ss" of the last legend line at y 335.
std::string LastLegendTime(const RunResult& run) {
  for (auto it = run.legend.rbegin(); it != run.legend.rend(); ++it) {
    const size_t at = it->find("\" Sun Lat/Long=");
    if (it->find(" 335 ") != std::string::npos && at != std::string::npos) return it->substr(at + 34, 17);
  }
  return "";
}

const std::string kSun19890218 = "text 100 335 12 \" Sun Lat/Long=  11.65S   3.42E   89/02/18 12:00:00 GMT \"";
const std::string kHome19890218 =
    "text 80 321 12 \" nowhere Sun rise/set=06:10/18:17  Sun Az/El= 163.87  77.87 \"";

}  // namespace

// --- The abnormal-end report -------------------------------------------------

TEST(ExitReport, ReportsTheCodeAndItsMessageOrQuestionMarks) {
  struct Case {
    int16_t code;
    const char* firstLine;  // empty: no report at all
  };
  const Case cases[] = {
      {2, "Abnormal end to Dayglobe, Error 2, File not found"},
      {100, "Abnormal end to Dayglobe, Error 100, Disk read error"},
      {207, "Abnormal end to Dayglobe, Error 207, Invalid floating point operation"},
      {1, "Abnormal end to Dayglobe, Error 1 ????"},
      {255, ""},
      {0, ""},
      {-3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const fs::path logPath = TestRoot() / "report.log";
    platformOptions = PlatformOptions{};
    platformOptions.frontend = Frontend::Headless;
    platformOptions.logPath = logPath.string();
    std::string error;
    ASSERT_TRUE(PlatformStart(error)) << error;
    ExitHandler(c.code);
    PlatformStop();
    std::ifstream in(logPath);
    std::stringstream text;
    text << in.rdbuf();
    if (*c.firstLine)
      EXPECT_EQ(text.str(), std::string("console: ") + c.firstLine +
                                "\nconsole: Please note conditions and contact author\n");
    else
      EXPECT_EQ(text.str(), "");
  }
}

TEST(ExitReport, TheTableHoldsEveryCodeOnceInOrder) {
  ASSERT_EQ(runErrorCount, 37);
  for (int i = 1; i < runErrorCount; ++i) EXPECT_LT(runErrorTable[i - 1].code, runErrorTable[i].code);
  EXPECT_STREQ(RunErrorMessage(203), "Heap overflow error");
  EXPECT_EQ(RunErrorMessage(1), nullptr);
}

TEST(ExitReport, TruncatedMapFileEndsWithDiskReadError) {
  std::ifstream in(TestRoot() / "data" / "Map1.EGA", std::ios::binary);
  std::string map((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const RunResult run = RunProgram({"--at", "1989-02-18T12:00:00", "NOCOPY"}, {{"Map1.EGA", map.substr(0, 1280)}});
  EXPECT_EQ(run.code, 100);
  EXPECT_TRUE(Contains(run.log, "console: Abnormal end to Dayglobe, Error 100, Disk read error"));
  EXPECT_TRUE(Contains(run.log, "console: Please note conditions and contact author"));
}

// --- Start-up and the legend -------------------------------------------------

TEST(Legend, FullLegendLinesAreCentredAndExact) {
  const RunResult run = RunProgram({"--at", "1989-02-18T12:00:00", "NOCOPY"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.legend, (std::vector<std::string>{kSun19890218, kHome19890218}));
}

TEST(Legend, ModesAndInstants) {
  struct Case {
    const char* at;
    std::vector<std::string> args;
    std::vector<std::string> legend;
  };
  const Case cases[] = {
      {"2000-01-01T12:00:00", {"NOCOPY"},
       {"text 100 335 12 \" Sun Lat/Long=  23.08S   0.61E   00/01/01 12:00:00 GMT \"",
        "text 80 321 12 \" nowhere Sun rise/set=05:59/18:06  Sun Az/El= 178.57  66.91 \""}},
      {"1989-02-18T12:00:00", {"NOCOPY", "TIME"}, {"text 236 335 12 \"89/02/18 12:00:00 GMT\""}},
      {"1989-02-18T12:00:00", {"NOCOPY", "TIMEB"}, {"text 236 335 12 \"89/02/18 12:00:00 GMT\""}},
      {"1989-02-18T12:00:00", {"NOCOPY", "SUN"},
       {"text 92 335 12 \" nowhere Sun rise/set=06:10/18:17  89/02/18 12:00:00 GMT \""}},
      {"1989-02-18T12:00:00", {"NOCOPY", "NONE"}, {}},
      // The accurate sun; python3-ephem: sub-solar 23.4376 N 52.0378 W, azimuth 298.80,
      // altitude 34.36, rise 05:58:08, set 18:05:29.7 at -50'.
      {"2026-06-21T15:30:00", {"NOCOPY", "PRECISE"},
       {"text 100 335 12 \" Sun Lat/Long=  23.44N  52.04W   26/06/21 15:30:00 GMT \"",
        "text 80 321 12 \" nowhere Sun rise/set=05:58/18:05  Sun Az/El= 298.80  34.36 \""}},
      {"1989-02-18T12:00:00", {"NOCOPY", "PRECISE", "PLAINSUN"}, {kSun19890218, kHome19890218}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at + (" " + c.args.back()));
    std::vector<std::string> args = {"--at", c.at};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = RunProgram(args);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.legend, c.legend);
  }
}

TEST(StartUp, CommandLineOverridesConfigurationFileWhichOverridesMap1) {
  const RunResult fromFile = RunProgram({"--at", "1989-02-18T12:00:00"}, {{"dgconfig.dat", "NOCOPY\nTIME\n"}});
  EXPECT_EQ(fromFile.legend, (std::vector<std::string>{"text 236 335 12 \"89/02/18 12:00:00 GMT\""}));
  const RunResult fromLine = RunProgram({"--at", "1989-02-18T12:00:00", "FULL"}, {{"dgconfig.dat", "NOCOPY\nTIME\n"}});
  EXPECT_EQ(fromLine.legend, (std::vector<std::string>{kSun19890218, kHome19890218}));
}

TEST(StartUp, WithoutParametersShowsTheHelpScreenFirst) {
  const RunResult run = RunProgram({"--at", "1989-02-18T12:00:00", "--keys", " "});
  EXPECT_EQ(run.code, 0);
  ASSERT_FALSE(run.log.empty());
  EXPECT_EQ(run.log.front(), "console: DAYGLOBE 3.1, 89/02/18");
  EXPECT_EQ(run.legend, (std::vector<std::string>{kSun19890218, kHome19890218}));
}

TEST(StartUp, TheHelpScreensWaitTakesOneKeyAndLeavesTheRestOfTheScript) {
  // Enter answers the help screen; F24 and Enter then set the rate.
  const RunResult run = RunProgram({"--at", "1989-02-18T12:00:00", "--keys", "{enter}F24\n"});
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(Contains(run.log, "console: enter scale in hours per iteration 24"));
  EXPECT_EQ(LastLegendTime(run).substr(0, 8), "89/02/19");
}

TEST(StartUp, RunsAgainInTheSameProcessFromAClearedState) {
  RunProgram({"--at", "2000-01-01T12:00:00", "NOCOPY", "TIME", "--keys", "F1\n"});
  const RunResult run = RunProgram({"--at", "1989-02-18T12:00:00", "NOCOPY"});
  EXPECT_EQ(run.legend, (std::vector<std::string>{kSun19890218, kHome19890218}));
}

// --- The display pass --------------------------------------------------------

TEST(UpdatePass, PlaceTimesFollowTheirCodes) {
  const RunResult run = RunProgram(
      {"--at", "1989-02-18T12:00:00", "NOCOPY", "CITY"},
      {{"dayglobe.dat",
        "GMT\n51.5 0.0 London !+9\n35.7 139.7 Tokyo ! *GMT\n-33.9 18.4 Cape Town\n40.7 -74.0 New York !-5.25\n"}});
  std::vector<std::string> times;  // texts drawn in the label colour after the legend
  bool afterLegend = false;
  for (const std::string& line : run.legend) {
    if (line.find(" 12 \"") != std::string::npos) afterLegend = true;
    else if (afterLegend) times.push_back(line.substr(line.find('"')));
  }
  EXPECT_EQ(times, (std::vector<std::string>{"\"21:00\"", "\"12:00 GMT\"", "\"06:45\""}));
}

// A pass sleeps until the next clock second only when nothing else can
// change the picture: a rate, the beep and a blinking full-colour map keep
// the frame pacing.
TEST(UpdatePass, OnlyAStillPictureWaitsForTheClock) {
  struct Case {
    std::vector<std::string> keywords;
    double rate;
    bool fullColour;
    bool waits;
  };
  const Case cases[] = {
      {{"NOCOPY"}, 0, false, true},
      {{"NOCOPY"}, 0.01, false, false},
      {{"NOCOPY", "SOUND"}, 0, false, false},
      {{"NOCOPY"}, 0, true, false},           // NORM: the XOR marker blinks
      {{"NOCOPY", "REV"}, 0, true, false},
      {{"NOCOPY", "LIGHT"}, 0, true, true},   // no marker drawn
      {{"NOCOPY", "DARK"}, 0, true, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--at", "1989-02-18T12:00:00"};
    args.insert(args.end(), c.keywords.begin(), c.keywords.end());
    RunProgram(args);
    g.timeRate = c.rate;
    gd.fullColourMap = c.fullColour;
    EXPECT_EQ(PictureWaitsForClock(), c.waits) << c.keywords.back() << " rate " << c.rate;
  }
}

TEST(UpdatePass, PolarSunOffThePictureSitsOnTheNearestEdge) {
  // In February the sub-solar point lies far beyond the north polar map's rim,
  // straight below the pole for a sun near longitude 0.
  RunProgram({"--at", "1989-02-18T12:00:00", "NOCOPY", "MAP2"});
  EXPECT_EQ(g.sunY, 349);
  EXPECT_GT(g.sunX, 320);
  EXPECT_LT(g.sunX, 400);
}

TEST(UpdatePass, AKeyArrivingEndsThePassWithThePageUnshown) {
  const fs::path folder = TestRoot() / "early";
  fs::create_directories(folder);
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  platformOptions = PlatformOptions{};
  platformOptions.frontend = Frontend::Headless;
  platformOptions.haveAt = true;
  platformOptions.atUnixSeconds = 603806400;  // 1989-02-18 12:00:00
  platformOptions.keys = "x";                 // never read, so no pass ends the run
  platformOptions.dataDir = (TestRoot() / "data").string();
  std::string error;
  ASSERT_TRUE(PlatformStart(error)) << error;
  StartUp({"NOCOPY"});
  keyTailMark = KeyTail();
  FullRedraw();
  keyTailMark = KeyTail();
  UpdateDisplay();
  EXPECT_EQ(g.pageState, 4);
  EXPECT_EQ(gd.shownPage, 0);
  EXPECT_EQ(gd.drawPage, 1);

  g.legendText.clear();
  keyTailMark = static_cast<uint16_t>(KeyTail() + 2);  // as if a key had been typed
  UpdateDisplay();
  EXPECT_EQ(g.pageState, 4);
  EXPECT_EQ(gd.shownPage, 0);
  EXPECT_EQ(gd.drawPage, 1);
  EXPECT_EQ(g.legendText, "");
  EXPECT_EQ(gd.planeMask, 8);
  PlatformStop();
  fs::current_path(previous);
}

// --- Place times kept from pass to pass --------------------------------------

namespace {

// What happens before a run of passes.
enum class Before : uint8_t { Nothing, Redraw, NewLegendAndRedraw, HideChangesAndRedraw, KeyCutsAPass, TimesIntoLegend };
struct PassRun {
  Before before;
  int passes;
  double seconds;  // the clock moves on by this much before each pass
};

// Labels laid out to meet what a kept time must not: a named Paris time
// whose cell grows at the daylight switch to reach the next time's, which
// turns its minute 45 seconds before the others, and the legend in Paris
// time, which grows too; with intoLegend both times reach into the rows of
// the legend (in universal time), where the Paris time shrinks in September.
bool intoLegend = false;
void RearrangeTimes() {
  int paris = 0, odd = 0;
  for (int i = 1; i <= zones.zoneCount; ++i) {
    if (zones.zoneTable[i].zoneKey == "CET") paris = i;
    if (zones.zoneTable[i].zoneKey == "ODD") odd = i;
  }
  ASSERT_GT(paris, 0);
  ASSERT_GT(odd, 0);
  ASSERT_GE(places.placeCount, 3);
  PlaceRecord* p = places.placeTable;
  p[1].timeCode = kZoneTimeNamed;
  p[1].zoneIndex = static_cast<int16_t>(paris);
  p[2].timeCode = kZoneTime;
  p[2].zoneIndex = static_cast<int16_t>(odd);
  if (intoLegend) {
    p[1].labelX = 260;  // its last cell inside the time legend's box
    p[1].labelY = 330;
  } else {
    zones.displayZone = zones.zoneTable[paris];  // the legend grows with the Paris time
  }
  p[2].labelX = static_cast<int16_t>(p[1].labelX + 76);  // "hh:mm CET" ends at +71, "hh:mm CEST" at +79
  p[2].labelY = static_cast<int16_t>(p[1].labelY + 3);
}

// Both pages after each pass of the runs, on the shipped world map and
// places from 1989-03-25 23:59:20 UTC: a minute, an hour and a date go by,
// then Paris goes over to summer time at 01:00. With inFull every pass
// forgets what the pages show and draws every time in full.
std::vector<std::vector<uint8_t>> PagesOfPasses(const std::vector<PassRun>& runs, bool inFull) {
  platformOptions = PlatformOptions{};
  platformOptions.frontend = Frontend::Headless;
  platformOptions.haveAt = true;
  platformOptions.atUnixSeconds = 606873560;  // 1989-03-25 23:59:20 UTC
  platformOptions.keys = "x";                 // never read, so no pass ends the run
  platformOptions.fps = 0;
  platformOptions.dataDir = DG_SOURCE_DATA_DIR;
  std::string error;
  EXPECT_TRUE(PlatformStart(error)) << error;
  StartUp({"NOCOPY", "MAP1", "CITY", "FULL", "PLAINSUN", "NOMOON", "ZONE ODD ODD 0.0125"});
  auto redrawAll = [] {
    keyTailMark = KeyTail();
    FullRedraw();
    RearrangeTimes();
  };
  intoLegend = false;
  redrawAll();
  std::vector<std::vector<uint8_t>> pages;
  for (const PassRun& run : runs) {
    if (run.before == Before::Redraw) redrawAll();
    if (run.before == Before::NewLegendAndRedraw) {
      settings.legendMode = 2;
      redrawAll();
    }
    if (run.before == Before::TimesIntoLegend) {
      intoLegend = true;
      redrawAll();
    }
    if (run.before == Before::HideChangesAndRedraw) {
      settings.hideChanges = 1;
      redrawAll();
    }
    for (int pass = 0; pass < run.passes; ++pass) {
      g.displayOffset += run.seconds / 86400;
      keyTailMark = KeyTail();
      if (run.before == Before::KeyCutsAPass && pass == 0)
        keyTailMark = static_cast<uint16_t>(keyTailMark + 2);  // as if a key had been typed
      if (inFull) redraw.pageRecords = 0;
      UpdateDisplay();
      std::vector<uint8_t>& both = pages.emplace_back();
      for (int page = 0; page < 2; ++page)
        for (int plane = 0; plane < 4; ++plane)
          both.insert(both.end(), gd.planes[page][plane], gd.planes[page][plane] + gd.pageLastByte + 1);
    }
  }
  PlatformStop();
  return pages;
}

}  // namespace

TEST(UpdatePass, KeptPlaceTimesDrawTheSamePagesAsTimesDrawnInFull) {
  const std::vector<PassRun> runs = {
      {Before::Nothing, 8, 10},          // over 00:00 UTC
      {Before::Redraw, 3, 10},
      {Before::Nothing, 1, 3540},        // a jump, as with a rate
      {Before::Nothing, 10, 10},         // over 01:00 UTC: CET becomes CEST
      {Before::NewLegendAndRedraw, 3, 30},
      {Before::KeyCutsAPass, 4, 10},
      {Before::HideChangesAndRedraw, 4, 10},
      {Before::HideChangesAndRedraw, 3, 10},  // the first pass on the other page
      {Before::Nothing, 3, 0},           // the clock standing still
      {Before::TimesIntoLegend, 1, 15724460},  // to 1989-09-24 00:59:30 UTC
      {Before::Nothing, 6, 10},          // CEST becomes CET
  };
  const std::vector<std::vector<uint8_t>> kept = PagesOfPasses(runs, false);
  ZoneRecord& paris = zones.zoneTable[places.placeTable[1].zoneIndex];
  ASSERT_EQ(ZoneName(paris, g.universalTime), "CET");
  const std::vector<std::vector<uint8_t>> full = PagesOfPasses(runs, true);
  ASSERT_EQ(kept.size(), full.size());
  for (size_t pass = 0; pass < kept.size(); ++pass) {
    const auto [a, b] = std::mismatch(kept[pass].begin(), kept[pass].end(), full[pass].begin());
    const long at = a - kept[pass].begin();
    EXPECT_EQ(a, kept[pass].end()) << "pass " << pass << ": page " << at / 112000 << " plane "
                                   << at % 112000 / 28000 << " byte " << at % 28000;
  }
}

// --- Screen styles: the day/night plane of the shown picture -----------------

TEST(Styles, PlaneThreeFollowsTheStyle) {
  // Plane 3 of the map area away from the frame and the legend: rows 2..300,
  // bytes 1..78 of each row.
  auto countLit = [] {
    int lit = 0;
    for (int y = 2; y <= 300; ++y)
      for (int b = 1; b <= 78; ++b) lit += gd.planes[1][3][80 * y + b] == 0xFF;
    return lit;
  };
  const int all = 299 * 78;
  // After the end, page 1 holds the picture that was shown last.
  RunProgram({"--at", "1989-02-18T12:00:00", "NOCOPY", "LIGHT"});
  EXPECT_EQ(countLit(), all);
  RunProgram({"--at", "1989-02-18T12:00:00", "NOCOPY", "DARK"});
  EXPECT_EQ(countLit(), 0);
  RunProgram({"--at", "1989-02-18T12:00:00", "NOCOPY", "NORM"});
  const int norm = countLit();
  EXPECT_GT(norm, all / 4);
  EXPECT_LT(norm, all * 3 / 4);
}

// --- Keyboard commands -------------------------------------------------------

TEST(Commands, RateAndSetTimeFlows) {
  struct Case {
    const char* keys;
    const char* lastTime;  // legend time of the last pass
  };
  const Case cases[] = {
      {"F\n", "89/02/18 12:00:00"},
      // One hour a pass.
      {"F1\n", "89/02/18 13:00:00"},
      {"F-2\n", "89/02/18 10:00:00"},
      {"F1\n{pass}F\n", "89/02/18 14:00:00"},  // rate 0 keeps the shift so far
      {"T89 2 19\n", "89/02/19 12:00:00"},
      {"T2000 1 1 12 0 0\n", "00/01/01 12:00:00"},
      {"F1\nT2000 1 1 12 0 0\n", "00/01/01 13:00:00"},
      {"T44 2 18\n", "44/02/18 12:00:00"},
      {"T45\n", "45/02/18 12:00:00"},
      {"T00 2 29\n", "00/02/29 12:00:00"},
      {"T\n", "89/02/18 12:00:00"},
      {"F1\nT2000 1 1\nR", "89/02/18 12:00:00"},
      {"q", "89/02/18 12:00:00"},
      // The displayed time stops a day inside the calendar's ends, and the
      // rate becomes 0; a new rate runs on from the edge.
      {"F1e6\n", "99/12/30 23:59:59"},
      {"F-1e6\n", "45/01/02 00:00:00"},
      {"F-1e6\n{pass}{pass}F1\n", "45/01/02 01:00:00"},
      {"F1e300\n{pass}F1e300\n{pass}F-1\n", "99/12/30 22:59:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const RunResult run = RunProgram({"--at", "1989-02-18T12:00:00", "NOCOPY", "--keys", c.keys});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(LastLegendTime(run), c.lastTime);
  }
}

TEST(Commands, TypingErrorsGetCaretsAndThePromptRepeats) {
  struct Case {
    const char* keys;
    const char* caretLine;
    const char* lastTime;
  };
  // The caret stands one column left of where the field's scan stopped
  // (after the blanks behind it); the F prompt is 35 columns wide.
  const Case cases[] = {
      {"F12x\n1\n", "                                    ^", "89/02/18 13:00:00"},
      {"F1e400\n1\n", "                                       ^", "89/02/18 13:00:00"},  // not finite
      {"T89 13 1\n89 2 19\n", "     ^", "89/02/19 12:00:00"},      // month
      {"T89 2 29\n89 2 19\n", "      ^", "89/02/19 12:00:00"},     // 1989 is no leap year
      {"T2100 1 1\n89 2 19\n", "    ^", "89/02/19 12:00:00"},      // after the calendar
      {"T1944 1 1\n89 2 19\n", "    ^", "89/02/19 12:00:00"},      // before it
      {"T89 1 1 24\n89 2 19\n", "        ^", "89/02/19 12:00:00"},
      {"T89 1 1 12 60 0\n89 2 19\n", "            ^", "89/02/19 12:00:00"},
      {"T89 1 1 12 0 60\n89 2 19\n", "             ^", "89/02/19 12:00:00"},
      // A scan error stops on the bad character, so every later field fails there too.
      {"T89 2 x\n89 2 19\n", "    ^^^^", "89/02/19 12:00:00"},
      {"T40000\n89 2 19\n", "    ^", "89/02/19 12:00:00"},        // beyond 16 bits
      // A negative year is no calendar year, as the unsigned year field holds it.
      {"T-5 2 18\n89 2 19\n", "  ^", "89/02/19 12:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const RunResult run = RunProgram({"--at", "1989-02-18T12:00:00", "NOCOPY", "--keys", c.keys});
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(Contains(run.log, std::string("console: ") + c.caretLine));
    EXPECT_EQ(LastLegendTime(run), c.lastTime);
  }
}

TEST(Commands, SetTimeDialogueShowsTheCurrentTimeAndZone) {
  const RunResult run = RunProgram({"--at", "1989-02-18T12:00:00", "NOCOPY", "--keys", "T\n"});
  EXPECT_TRUE(Contains(run.log, "console:  currently 89/02/18 12:00:00"));
  EXPECT_TRUE(Contains(run.log, "console:  enter year month(1-12) day(1-31) hours minutes seconds GMT"));
}

// --- Zones across a daylight switch ----------------------------------------

namespace {

// The TIME legends of a run, in the order drawn.
std::vector<std::string> TimeLegends(const RunResult& run) {
  std::vector<std::string> texts;
  const std::string prefix = "text 236 335 12 \"";
  for (const std::string& line : run.legend)
    if (line.rfind(prefix, 0) == 0) texts.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
  return texts;
}

const char kEstRule[] = "ZONE EST EST -5 EDT -4 89/4/2/7 89/10/29/6";
const char kEstTz[] = "TZONE EST America/New_York";
const std::pair<std::string, std::string> kEstPlaces{"dayglobe.dat", "EST\n40.7 -74.0 New York\n"};
const std::pair<std::string, std::string> kGmtPlaces{"dayglobe.dat", "GMT\n0 0 Origin\n"};

}  // namespace

TEST(Zones, TheFirstPassUsesThePcZonesOffset) {
  // A headless picture is the first pass: it shows what later passes show,
  // the skipped hour as the second pass does.
  struct Case { const char* zone; const char* at; const char* legend; } cases[] = {
      {kEstRule, "1989-04-02T03:00:00", "89/04/02 03:00:00 EDT"},
      {kEstRule, "1989-04-02T02:30:00", "89/04/02 01:30:00 EST"},  // no such local time
      {kEstRule, "1989-10-29T01:30:00", "89/10/29 01:30:00 EDT"},  // the repeated hour
      {kEstRule, "1989-10-29T02:30:00", "89/10/29 02:30:00 EST"},
      {kEstTz, "2024-03-10T03:00:00", "24/03/10 03:00:00 EDT"},
      {kEstTz, "2024-11-03T02:30:00", "24/11/03 02:30:00 EST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.at);
    const RunResult run = RunProgram({"--at", c.at, "NOCOPY", "TIME", c.zone, "PCZONEEST"}, {kEstPlaces});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(TimeLegends(run), std::vector<std::string>{c.legend});
  }
}

TEST(Commands, SetTimeShowsTheTypedTimeAcrossADaylightSwitch) {
  struct Case {
    const char* zone;
    bool pcIsEst;
    std::pair<std::string, std::string> places;
    const char* at;
    const char* keys;
    const char* legend;  // every pass after the typed line
  } cases[] = {
      // PC clock on universal time, legend in New York time.
      {kEstTz, false, kEstPlaces, "2024-07-01T16:00:00", "T2024 1 15 12 0 0\n{pass}", "24/01/15 12:00:00 EST"},
      {kEstTz, false, kEstPlaces, "2024-01-15T17:00:00", "T2024 7 1 12 0 0\n{pass}", "24/07/01 12:00:00 EDT"},
      {kEstRule, false, kEstPlaces, "1989-07-01T16:00:00", "T1989 1 15 12 0 0\n{pass}", "89/01/15 12:00:00 EST"},
      // PC clock on New York time, legend in universal time.
      {kEstTz, true, kGmtPlaces, "2024-07-01T12:00:00", "T2024 1 15 12 0 0\n{pass}", "24/01/15 12:00:00 GMT"},
      // The PC zone is the display zone.
      {kEstTz, true, kEstPlaces, "2024-07-01T12:00:00", "T2024 1 15 12 0 0\n{pass}", "24/01/15 12:00:00 EST"},
      {kEstRule, true, kEstPlaces, "1989-01-15T12:00:00", "T1989 7 1 12 0 0\n{pass}", "89/07/01 12:00:00 EDT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.at + " " + c.keys);
    std::vector<std::string> args = {"--at", c.at, "NOCOPY", "TIME", c.zone, "--keys", c.keys};
    if (c.pcIsEst) args.push_back("PCZONEEST");
    const RunResult run = RunProgram(args, {c.places});
    EXPECT_EQ(run.code, 0);
    const std::vector<std::string> legends = TimeLegends(run);
    ASSERT_GE(legends.size(), 3u);
    for (size_t i = 1; i < legends.size(); i++) EXPECT_EQ(legends[i], c.legend) << i;
  }
}

TEST(Commands, KeysTypedTogetherOneCommandAPass) {
  // Keys already in the buffer when the pass takes its key: the first one
  // runs, the ones behind it are dropped at the end of the pass, except that
  // after F, T or P they become the start of the typed line.
  struct Case {
    const char* keys;
    bool dialogue;         // the T dialogue was shown
    const char* lastTime;  // legend time of the last pass
  };
  const Case cases[] = {
      {"RT", false, "89/02/18 12:00:00"},
      {"T89 2 19\r", true, "89/02/19 12:00:00"},
      {"F2\rT", false, "89/02/18 14:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const fs::path folder = TestRoot() / "together";
    fs::create_directories(folder);
    const fs::path logPath = folder / "transcript.log";
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    platformOptions = PlatformOptions{};
    platformOptions.frontend = Frontend::Headless;
    platformOptions.haveAt = true;
    platformOptions.atUnixSeconds = 603806400;  // 1989-02-18 12:00:00
    platformOptions.dataDir = (TestRoot() / "data").string();
    platformOptions.logPath = logPath.string();
    std::string error;
    ASSERT_TRUE(PlatformStart(error)) << error;
    int code = -1;
    try {
      StartUp({"NOCOPY"});
      for (const char* k = c.keys; *k; ++k) PushKey(static_cast<uint8_t>(*k), 0);
      MainLoop();
    } catch (const RunErrorException& e) {
      code = e.code;
    }
    PlatformStop();
    fs::current_path(previous);
    RunResult run;
    std::ifstream in(logPath);
    for (std::string line; std::getline(in, line);) {
      run.log.push_back(line);
      if (line.rfind("text ", 0) == 0) run.legend.push_back(line);
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Contains(run.log, "console:  currently 89/02/18 12:00:00"), c.dialogue);
    EXPECT_EQ(LastLegendTime(run), c.lastTime);
  }
}

TEST(Commands, ParametersTypedAfterPApplyAndRedraw) {
  const RunResult run = RunProgram({"--at", "1989-02-18T12:00:00", "NOCOPY", "--keys", "PTIME\n\n"});
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(Contains(run.log, "console: Enter parameter (null to end) - TIME"));
  EXPECT_EQ(run.legend.back(), "text 236 335 12 \"89/02/18 12:00:00 GMT\"");
}

TEST(Commands, HelpKeysShowTheHelpScreenAndTheAnswerKeyCounts) {
  struct Case {
    const char* keys;
    size_t passes;  // completed passes, each with its two legend lines
  };
  const Case cases[] = {{"?X", 1}, {"Hx", 1}, {"/{esc}", 1}, {"{f1}R", 2}, {";R", 2}, {"hq", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const RunResult run = RunProgram({"--at", "1989-02-18T12:00:00", "NOCOPY", "--keys", c.keys});
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(Contains(run.log, "console: DAYGLOBE 3.1, 89/02/18"));
    EXPECT_TRUE(Contains(run.log, "console: press any key to continue ..."));
    EXPECT_EQ(run.legend.size(), 2 * c.passes);
  }
}

TEST(Commands, ZoomAndMeasureToolsReturnToTheMap) {
  // A {pass} inside a tool completes at its next pointer read.
  for (const char* keys : {"Z{esc}", "z{ctrl}{ctrl}{esc}", "D{esc}", "d{ctrl}{ctrl}{right}{ctrl}{ctrl}{esc}",
                           "Z{pass}{esc}", "D{pass}{esc}", "Z{pass}", "D"}) {
    SCOPED_TRACE(keys);
    const RunResult run = RunProgram({"--at", "1989-02-18T12:00:00", "NOCOPY", "--keys", keys});
    EXPECT_EQ(run.code, 0);
    size_t passes = 0;  // the pass before the tool and the one after it
    for (const std::string& line : run.legend) passes += line.find("Sun Lat/Long=") != std::string::npos;
    EXPECT_EQ(passes, 2u);
  }
}

TEST(Commands, EndKeysEndWithCodeZeroAfterOnePass) {
  for (const char* keys : {"X", "x", "{esc}"}) {
    SCOPED_TRACE(keys);
    const RunResult run = RunProgram({"--at", "1989-02-18T12:00:00", "NOCOPY", "--keys", keys});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.legend.size(), 2u);
    EXPECT_FALSE(Contains(run.log, "console: Please note conditions and contact author"));
  }
}
