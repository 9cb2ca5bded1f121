// Start-up's values: with no configuration file and no parameters, the
// program state is what the documented start values say, whatever an
// earlier run left behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/settings.h"
#include "config/zones.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "places/places.h"
#include "platform/platform.h"
#include "time/sun.h"

namespace {

namespace fs = std::filesystem;

// Dirties the global state, runs StartUp with an empty parameter list and compares the result with
// a table of expected values. The working directory, XDG_CONFIG_HOME and platformOptions belong to
// the whole process, so they are set before PlatformStart and StartUp can read them.
TEST(StartUp, LeavesTheStartValues) {
  // An empty folder as the current, data and user configuration folder: no
  // dgconfig.dat anywhere. The start-up help waits for the script's key.
  const fs::path folder = fs::temp_directory_path() / ("dg_state_test_" + std::to_string(getpid()));
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  fs::create_directories(folder);
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  // The final 1 replaces a value already in the environment, so the user's own configuration
  // folder is not the one named.
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  platformOptions = PlatformOptions{};
  platformOptions.frontend = Frontend::Headless;
  platformOptions.keys = "x";
  platformOptions.dataDir = folder.string();
  std::string error;
  ASSERT_TRUE(PlatformStart(error)) << error;

  // Leftovers of an earlier run that start-up must not keep.
  settings.gridSpacing = 7;
  places.homeName = "Somewhere";
  g.timeRate = 3;
  g.mapDrawn = 1;
  // Only the count is raised; no records are added to go with it.
  zones.zoneCount = 5;
  zones.tableFullSaid = true;  // a second run says a full table again
  sunState.equinoxCount = 2;
  StartUp({});

  // Values are copied into the table as it is built, so it has to come after StartUp. Widening to
  // double lets flags, integers and reals share one loop; fastMode alone depends on the machine,
  // expecting 1 when CoprocessorType() gives 0 and 0 otherwise.
  struct {
    const char* name;
    double value, start;
  } numbers[] = {
      {"quiet", double(settings.quiet), 1},
      {"showHelpAtStart", double(settings.showHelpAtStart), 1},
      {"legendMode", double(settings.legendMode), 4},
      {"mapNumber", double(settings.mapNumber), 1},
      {"mainMapNumber", double(settings.mainMapNumber), 1},
      {"gridOn", double(settings.gridOn), 0},
      {"gridLabelsOn", double(settings.gridLabelsOn), 0},
      {"gridSpacing", settings.gridSpacing, 0},
      {"placesOn", double(settings.placesOn), 0},
      {"markersOn", double(settings.markersOn), 0},
      {"screenStyle", double(settings.screenStyle), 0},
      {"styleReal", settings.styleReal, 0},
      {"hideChanges", double(settings.hideChanges), 0},
      {"showMn", double(settings.showMn), 0},
      {"ps2Bug", double(settings.ps2Bug), 0},
      {"keepVideoMemory", double(settings.keepVideoMemory), 0},
      {"useVideoRam", double(settings.useVideoRam), 0},
      {"fastMode", double(settings.fastMode), CoprocessorType() == 0 ? 1.0 : 0.0},
      {"sunAngleSin", sunState.sunAngleSin, -0.0145438976515827},
      {"pcZoneOffset", zones.pcZoneOffset, 0},
      {"homeLat", places.homeLat, 0},
      {"homeLon", places.homeLon, 0},
      {"mapDrawn", double(g.mapDrawn), 0},
      {"timeRate", g.timeRate, 0},
      {"rateAccumulator", g.rateAccumulator, 0},
      {"displayOffset", g.displayOffset, 0},
      {"pageState", double(g.pageState), 4},
  };
  // The comparison is exact, without tolerance, and a mismatch doesn't end the loop, so one run
  // names each wrong value.
  for (const auto& n : numbers) EXPECT_EQ(n.value, n.start) << n.name;
  for (int slot = 1; slot <= 4; ++slot) {
    EXPECT_EQ(places.placeSlotLat[slot], 0) << slot;
    EXPECT_EQ(places.placeSlotLon[slot], 0) << slot;
  }
  // A space is expected although the scripted key is "x".
  EXPECT_EQ(g.lastKey, ' ');
  EXPECT_EQ(places.homeName, "");
  // Entry 0 of the table must hold GMT even though zoneCount is expected to be 0, so the count
  // does not include it.
  for (const ZoneRecord* zone : {&zones.zoneTable[0], &zones.pcZone, &zones.displayZone}) {
    EXPECT_EQ(zone->zoneKey, "GMT");
    EXPECT_EQ(zone->standardName, "GMT");
    EXPECT_EQ(zone->daylightName, "GMT");
    EXPECT_EQ(zone->standardOffset, 0);
    EXPECT_EQ(zone->daylightOffset, 0);
    EXPECT_EQ(zone->daylightStart, 0);
    EXPECT_EQ(zone->daylightEnd, 0);
  }
  EXPECT_EQ(zones.zoneCount, 0);
  EXPECT_FALSE(zones.tableFullSaid);
  EXPECT_EQ(sunState.equinoxCount, 0);

  PlatformStop();
  // Step out of the folder before deleting it, since it is still the current directory.
  fs::current_path(before);
  fs::remove_all(folder);
}

}  // namespace
