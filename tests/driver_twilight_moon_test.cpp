// Twilight and moon in the display pass: the moon marker's place and phase at
// published new and full moons, both markers whole where they overlap, and
// the styles and maps on which the bands and the marker change nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "driver/update.h"
#include "graphics/graphics.h"
#include "map/projection.h"
#include "map/terminator.h"
#include "places/redraw.h"
#include "platform/platform.h"
#include "time/trig.h"

namespace {

using Plane = std::vector<uint8_t>;

int64_t UnixSeconds(int year, unsigned month, unsigned day, int hour, int minute) {
  using namespace std::chrono;
  const sys_days d{std::chrono::year{year} / month / day};
  return d.time_since_epoch().count() * int64_t{86400} + hour * 3600 + minute * 60;
}

// One completed headless pass at the instant with these keyword parameters
// (after the shipped configuration file); returns plane 3 of the page shown.
// When fullColour is set the map is taken as one with colours of its own.
Plane OnePass(int64_t unixSeconds, std::vector<std::string> keywords, bool fullColour = false) {
  platformOptions = PlatformOptions{};
  platformOptions.frontend = Frontend::Headless;
  platformOptions.haveAt = true;
  platformOptions.atUnixSeconds = unixSeconds;
  platformOptions.keys = "x";  // never read, so no pass ends the run
  platformOptions.dataDir = DG_SOURCE_DATA_DIR;
  std::string error;
  EXPECT_TRUE(PlatformStart(error)) << error;
  keywords.insert(keywords.begin(), {"NOCOPY", "NOCITY"});
  StartUp(keywords);
  keyTailMark = KeyTail();
  FullRedraw();
  gd.fullColourMap = fullColour;
  keyTailMark = KeyTail();
  UpdateDisplay();
  Plane plane(gd.planes[gd.shownPage][3], gd.planes[gd.shownPage][3] + 28000);
  PlatformStop();
  return plane;
}

bool Bit(const Plane& p, int x, int y) { return (p[y * 80 + x / 8] >> (7 - x % 8)) & 1; }

// Plane 3 of the plain terminator alone for the sun of the last pass.
Plane TerminatorOnly() {
  std::memset(gd.planes[gd.drawPage][3], 0, kPlaneBytes);
  gd.planeMask = 8;
  DrawDaylightRectangular(g.sunLat, g.sunLon, ReversedMap(), settings.fastMode != 0);
  return Plane(gd.planes[gd.drawPage][3], gd.planes[gd.drawPage][3] + 28000);
}

TEST(MoonMarker, FullMoonIsAWholeDiscWhereTheEphemerisPutsTheMoon) {
  const int64_t full = UnixSeconds(2024, 4, 23, 23, 49);  // full moon, 23:49 UT
  const Plane without = OnePass(full, {"NOTWILIGHT", "NOMOON"});
  const Plane with = OnePass(full, {"NOTWILIGHT", "MOON"});
  // PyEphem: 14.541 S, 1.696 E.
  EXPECT_NEAR(g.moonX, LonToX(1.696), 1);
  EXPECT_NEAR(g.moonY, LatToY(-14.541), 1);
  int changed = 0;
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) changed += Bit(with, x, y) != Bit(without, x, y);
  EXPECT_EQ(changed, 133);  // the whole disc and nothing else
  for (int dx = -7; dx <= 7; ++dx) EXPECT_NE(Bit(with, g.moonX + dx, g.moonY), Bit(without, g.moonX + dx, g.moonY));
}

TEST(MoonMarker, AtNewMoonSunAndMoonBothStayWhole) {
  // New moon of 8 April 2024, 18:21 UT, a total eclipse of the sun: the two
  // markers overlap.
  const int64_t fresh = UnixSeconds(2024, 4, 8, 18, 21);
  const Plane withoutMoon = OnePass(fresh, {"NOTWILIGHT", "NOMOON"});
  const Plane background = TerminatorOnly();
  const Plane withMoon = OnePass(fresh, {"NOTWILIGHT", "MOON"});
  ASSERT_LE(std::abs(g.moonX - g.sunX), 4);
  ASSERT_LE(std::abs(g.moonY - g.sunY), 4);
  int sunPixels = 0, moonOnly = 0, overlap = 0;
  for (int y = g.sunY - 12; y <= g.sunY + 12; ++y) {
    for (int x = g.sunX - 20; x <= g.sunX + 20; ++x) {
      const bool sun = Bit(withoutMoon, x, y) != Bit(background, x, y);
      const bool both = Bit(withMoon, x, y) != Bit(background, x, y);
      const bool inMoonBox = std::abs(x - g.moonX) <= 7 && std::abs(y - g.moonY) <= 5;
      if (sun) {
        ++sunPixels;
        EXPECT_TRUE(both) << "sun marker pixel " << x << "," << y << " cancelled";
        overlap += inMoonBox;
      } else if (both) {
        ++moonOnly;
        EXPECT_TRUE(inMoonBox) << x << "," << y;
      }
    }
  }
  EXPECT_GT(sunPixels, 40);
  EXPECT_GT(overlap, 10);
  EXPECT_GT(moonOnly, 5);  // the new moon's outline between the sun's ellipses
}

TEST(MoonMarker, OnAPolarMapAMoonOffThePictureSitsOnTheEdge) {
  // The full moon of April 2024 stands 14.5 S, far beyond the rim of the
  // north polar map, below the pole.
  OnePass(UnixSeconds(2024, 4, 23, 23, 49), {"MAP2", "MOON"});
  EXPECT_EQ(g.moonY, 349);
  EXPECT_NEAR(g.moonX, 330, 10);
}

TEST(TwilightAndMoon, ChangeNothingWhereTheyDoNotApply) {
  const int64_t t = UnixSeconds(2026, 3, 20, 18, 0);
  struct Case {
    std::vector<std::string> keywords;
    bool fullColour;
    bool moonToo;  // the moon marker is drawn on a map with colours of its own, as the sun's is
  };
  const Case cases[] = {
      {{"LIGHT"}, false, true}, {{"DARK"}, false, true}, {{"MAP2", "DARK"}, false, true}, {{"NORM"}, true, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> off = c.keywords, on = c.keywords;
    off.insert(off.end(), {"NOTWILIGHT", "NOMOON"});
    on.insert(on.end(), {"TWILIGHT", c.moonToo ? "MOON" : "NOMOON"});
    const Plane a = OnePass(t, on, c.fullColour), b = OnePass(t, off, c.fullColour);
    EXPECT_TRUE(a == b) << c.keywords.back() << (c.fullColour ? ", colours of its own" : "");
  }
  // Where they apply, they do.
  EXPECT_NE(OnePass(t, {"TWILIGHT"}), OnePass(t, {"NOTWILIGHT"}));
  EXPECT_NE(OnePass(t, {"MAP2", "TWILIGHT"}), OnePass(t, {"MAP2", "NOTWILIGHT"}));
}

}  // namespace
