// Start-up's values: with no configuration file and no parameters, the
// program state is what the documented start values say, whatever an
// earlier run left behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver/startup.h"
#include "driver/state.h"
#include "platform/platform.h"
#include "time/sun.h"

namespace {

namespace fs = std::filesystem;

TEST(StartUp, LeavesTheStartValues) {
  // An empty folder as the current, data and user configuration folder: no
  // dgconfig.dat anywhere. The start-up help waits for the script's key.
  const fs::path folder = fs::temp_directory_path() / ("dg_state_test_" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  platformOptions = PlatformOptions{};
  platformOptions.frontend = Frontend::Headless;
  platformOptions.keys = "x";
  platformOptions.dataDir = folder.string();
  std::string error;
  ASSERT_TRUE(PlatformStart(error)) << error;

  // Leftovers of an earlier run that start-up must not keep.
  g.gridSpacing = 7;
  g.homeName = "Somewhere";
  g.timeRate = 3;
  g.mapDrawn = 1;
  StartUp({});

  struct {
    const char* name;
    double value, start;
  } numbers[] = {
      {"quiet", double(g.quiet), 1},
      {"showHelpAtStart", double(g.showHelpAtStart), 1},
      {"legendMode", double(g.legendMode), 4},
      {"mapNumber", double(g.mapNumber), 1},
      {"mainMapNumber", double(g.mainMapNumber), 1},
      {"gridOn", double(g.gridOn), 0},
      {"gridLabelsOn", double(g.gridLabelsOn), 0},
      {"gridSpacing", g.gridSpacing, 0},
      {"placesOn", double(g.placesOn), 0},
      {"markersOn", double(g.markersOn), 0},
      {"screenStyle", double(g.screenStyle), 0},
      {"styleReal", g.styleReal, 0},
      {"hideChanges", double(g.hideChanges), 0},
      {"showMn", double(g.showMn), 0},
      {"ps2Bug", double(g.ps2Bug), 0},
      {"keepVideoMemory", double(g.keepVideoMemory), 0},
      {"useVideoRam", double(g.useVideoRam), 0},
      {"fastMode", double(g.fastMode), CoprocessorType() == 0 ? 1.0 : 0.0},
      {"sunAngleSin", sunState.sunAngleSin, -0.0145438976515827},
      {"pcZoneOffset", g.pcZoneOffset, 0},
      {"homeLat", g.homeLat, 0},
      {"homeLon", g.homeLon, 0},
      {"mapDrawn", double(g.mapDrawn), 0},
      {"timeRate", g.timeRate, 0},
      {"rateAccumulator", g.rateAccumulator, 0},
      {"displayOffset", g.displayOffset, 0},
      {"pageState", double(g.pageState), 4},
  };
  for (const auto& n : numbers) EXPECT_EQ(n.value, n.start) << n.name;
  for (int slot = 1; slot <= 4; ++slot) {
    EXPECT_EQ(g.placeSlotLat[slot], 0) << slot;
    EXPECT_EQ(g.placeSlotLon[slot], 0) << slot;
  }
  EXPECT_EQ(g.lastKey, ' ');
  EXPECT_EQ(g.paramText, "map1");
  EXPECT_EQ(g.homeName, "");
  for (const ZoneRecord* zone : {&g.zoneTable[0], &g.pcZone, &g.displayZone}) {
    EXPECT_EQ(zone->zoneKey, "GMT");
    EXPECT_EQ(zone->standardName, "GMT");
    EXPECT_EQ(zone->daylightName, "GMT");
    EXPECT_EQ(zone->standardOffset, 0);
    EXPECT_EQ(zone->daylightOffset, 0);
    EXPECT_EQ(zone->daylightStart, 0);
    EXPECT_EQ(zone->daylightEnd, 0);
  }
  EXPECT_EQ(g.zoneCount, 0);

  PlatformStop();
  fs::current_path(before);
  fs::remove_all(folder);
}

}  // namespace
