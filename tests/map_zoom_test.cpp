// Zoom: map file numbers, the catalogue's sort, containment, and the tool's
// steps through world, continent and country maps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "config/colours.h"
#include "config/settings.h"
#include "map/zoom.h"
#include "map_tool_testing.h"

namespace {

class Zoom : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    zoom = ZoomState{};
    settings.showMn = 1;  // every map load draws its label, so the log lists the maps shown
  }
  // World, continent and country maps, written with mixed-case names.
  void WriteWorldContinentCountry() {
    folder.Write("Map1.EGA", FixtureMap("RECT", "90", "-90", "-180", "180"));
    folder.Write("map4.ega", FixtureMap("RECT", "70", "10", "-20", "60"));
    folder.Write("MAP11.EGA", FixtureMap("RECT", "55", "45", "0", "20"));
  }
  // Runs the tool from map start with the point of place slot 1.
  void Run(int start, double lat, double lon, const std::string& keys) {
    settings.mapNumber = static_cast<int16_t>(start);
    Script(keys);
    RunZoom(lat, lon);
  }
  // The numbers of the maps loaded, in order, from their labels.
  std::vector<int> MapsShown() {
    std::vector<int> maps;
    for (const std::string& t : TextsAt(1)) {
      const size_t colourEnd = t.find(' ', t.find(' ') + 1);
      maps.push_back(std::atoi(t.c_str() + colourEnd + 1));
    }
    return maps;
  }
};

TEST(ZoomNames, MapNumberFromTheFourthCharacterToTheDot) {
  struct Case {
    const char* name;
    int number;
  } cases[] = {
      {"MAP7.EGA", 7},       {"Map18.EGA", 18},  {"MAP007.EGA", 7}, {"MAP9999.EGA", 9999},
      {"MAP10000.EGA", 0},   {"MAP0.EGA", 0},    {"MAP.EGA", 0},    {"MAPX.EGA", 0},
      {"MAP12A.EGA", 0},     {"MAP-3.EGA", 0},   {"MAP 3.EGA", 0},  {"MAP00000000042.EGA", 42},
  };
  for (const Case& c : cases) EXPECT_EQ(MapNumberOfName(c.name), c.number) << c.name;
}

TEST(ZoomCatalogue, ExchangeSortLeavesEqualRangesInItsOwnOrder) {
  zoom = ZoomState{};
  const double ranges[] = {10, 10, 20};
  for (int k = 1; k <= 3; ++k) {
    zoom.mapCatalogue[k] = MapCatalogueEntry{static_cast<int16_t>(k), ranges[k - 1], 0, -180, 180, 0};
  }
  zoom.catalogueCount = 3;
  SortMapCatalogue();
  // A stable sort would give 3, 1, 2.
  EXPECT_EQ(zoom.mapCatalogue[1].mapNumber, 3);
  EXPECT_EQ(zoom.mapCatalogue[2].mapNumber, 2);
  EXPECT_EQ(zoom.mapCatalogue[3].mapNumber, 1);
}

TEST(ZoomCatalogue, ContainmentOfRectangularEntriesAcross180AndOfPolarEntries) {
  const MapCatalogueEntry pacific{5, 40, -50, 100, 250, 0};
  const MapCatalogueEntry north{2, 90, 0, -180, 180, 1};
  const MapCatalogueEntry south{3, 0, -90, -180, 180, 1};
  // Trailers may hold absurd longitudes ("1e300", "1e999"); a turn no longer
  // moves a longitude that large, and the test must still end.
  const MapCatalogueEntry huge{6, 90, -90, 1e300, 2e300, 0};
  const MapCatalogueEntry infinite{7, 90, -90, -HUGE_VAL, HUGE_VAL, 0};
  struct Case {
    const MapCatalogueEntry* entry;
    double lat, lon;
    bool inside;
  } cases[] = {
      {&pacific, 0, -150, true},  {&pacific, 0, 100, true},   {&pacific, 0, 250, true},
      {&pacific, 0, -110, true},  {&pacific, 0, -109, false}, {&pacific, 0, 99, false},
      {&pacific, 0, 460, true},   {&pacific, 40, 180, true},  {&pacific, -50, 180, true},
      {&pacific, 40.01, 180, false},
      {&north, 0, 77, true},      {&north, 90, -180, true},   {&north, 45, 1234, true},
      {&north, -0.1, 0, false},   {&south, -45, 123, true},   {&south, 1, 0, false},
      {&huge, 0, 10, true},       {&infinite, 0, 10, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EntryContains(*c.entry, c.lat, c.lon), c.inside)
        << c.entry->mapNumber << " " << c.lat << " " << c.lon;
}

TEST_F(Zoom, LeftClicksGoToMoreDetailedMapsAndRightClicksBack) {
  WriteWorldContinentCountry();
  settings.hideChanges = 1;
  const std::string fourClicks = "{ctrl}{ctrl}{ctrl}{ctrl}{ctrl}{ctrl}{ctrl}{ctrl}";
  Run(1, 50, 10, fourClicks);
  EXPECT_EQ(MapsShown(), (std::vector<int>{1, 4, 11, 1, 4}));
  EXPECT_EQ(settings.mapNumber, 4);
  EXPECT_EQ(settings.hideChanges, 1);
  EXPECT_EQ(0, std::memcmp(screenPalette, kInitialScreenPalette, sizeof screenPalette));
  EXPECT_EQ(0, std::memcmp(gd.loadedPalette, screenPalette, sizeof screenPalette));
  EXPECT_FALSE(pointer.pointerVisible);

  const std::string fourRightClicks = "{alt}{alt}{alt}{alt}{alt}{alt}{alt}{alt}";
  Run(1, 50, 10, fourRightClicks);
  EXPECT_EQ(MapsShown(), (std::vector<int>{1, 11, 4, 1, 11}));
  EXPECT_EQ(zoom.catalogueCount, 3);
}

TEST_F(Zoom, APointOnlyTheWorldHoldsComesBackToTheWorldEachClick) {
  WriteWorldContinentCountry();
  Run(1, -50, -100, "{ctrl}{ctrl}{alt}{alt}");
  EXPECT_EQ(MapsShown(), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(settings.mapNumber, 1);
}

TEST_F(Zoom, PointedPointAndAMapAcross180) {
  folder.Write("Map1.EGA", FixtureMap("RECT", "90", "-90", "-180", "180"));
  folder.Write("Map5.EGA", FixtureMap("RECT", "40", "-50", "100", "250"));
  // The mouse points at (-10, -150) on the world map; place slot 1 is elsewhere.
  UseMap(90, -90, -180, 180);
  const int16_t x = LonToX(-150), y = LatToY(-10);
  const double lat = YToLat(y);
  double lon = XToLon(x);
  ASSERT_NEAR(lon, -150, 0.6);
  const std::string click = "{mouse " + std::to_string(x) + " " + std::to_string(y) + " 1}{mouse " +
                            std::to_string(x) + " " + std::to_string(y) + " 0}";
  Run(1, 50, 10, click);
  EXPECT_EQ(MapsShown(), (std::vector<int>{1, 5}));
  EXPECT_EQ(proj.wrapLow, 100);
  // The pointer stands on the same point in the new map's window.
  lon += 360;
  EXPECT_EQ(pointer.pointerX, LonToX(lon));
  EXPECT_EQ(pointer.pointerY, LatToY(lat));
}

TEST_F(Zoom, APointOffThePolarScreenMovesOnToTheNextMap) {
  folder.Write("Map1.EGA", FixtureMap("RECT", "90", "-90", "-180", "180"));
  folder.Write("Map2.EGA", FixtureMap("POLAR", "90", "0", "-180", "180"));
  folder.Write("Map4.EGA", FixtureMap("RECT", "30", "0", "-20", "20"));
  // 10N 0E lies below the bottom edge of the north polar map.
  Run(1, 10, 0, "{ctrl}{ctrl}");
  EXPECT_EQ(MapsShown(), (std::vector<int>{1, 2, 4}));

  // On a point the polar map shows, the polar map is where the step stops.
  Run(1, 60, 0, "{ctrl}{ctrl}");
  EXPECT_EQ(MapsShown(), (std::vector<int>{1, 2}));
  int16_t x, y;
  PolarToScreen(60, 0, x, y);
  EXPECT_EQ(pointer.pointerX, x);
  EXPECT_EQ(pointer.pointerY, y);
}

TEST_F(Zoom, APolarMapAloneRepeatsItsOffScreenStepOnlyOnceRound) {
  folder.Write("Map2.EGA", FixtureMap("POLAR", "90", "0", "-180", "180"));
  Run(2, 10, 0, "{ctrl}{ctrl}");
  EXPECT_EQ(MapsShown(), (std::vector<int>{2, 2, 2}));
}

TEST_F(Zoom, AnEmptyCatalogueLeavesTheMapAndIsNotRebuilt) {
  Run(1, 0, 0, "{ctrl}{ctrl}");
  EXPECT_EQ(zoom.catalogueBuilt, 1);
  EXPECT_EQ(zoom.catalogueCount, 0);
  EXPECT_EQ(settings.mapNumber, 0);  // no map file: the no-map page

  // A map file added later is not seen by the catalogue; clicks load nothing.
  folder.Write("Map1.EGA", FixtureMap("RECT", "90", "-90", "-180", "180"));
  Run(1, 0, 0, "{ctrl}{ctrl}{alt}{alt}");
  EXPECT_EQ(MapsShown(), (std::vector<int>{1}));
  EXPECT_EQ(settings.mapNumber, 1);
  EXPECT_EQ(zoom.catalogueCount, 0);
}

TEST_F(Zoom, LeadingZerosNameTheFileWithoutThem) {
  folder.Write("MAP007.EGA", FixtureMap("RECT", "10", "0", "0", "10"));
  BuildMapCatalogue();
  EXPECT_EQ(zoom.catalogueCount, 0);  // its trailer is looked for in map7.EGA

  folder.Write("map7.EGA", FixtureMap("RECT", "40", "-40", "0", "90"));
  BuildMapCatalogue();
  ASSERT_EQ(zoom.catalogueCount, 2);  // both names give map 7, read from map7.EGA
  for (int k = 1; k <= 2; ++k) {
    EXPECT_EQ(zoom.mapCatalogue[k].mapNumber, 7);
    EXPECT_EQ(zoom.mapCatalogue[k].topLat, 40);
    EXPECT_EQ(zoom.mapCatalogue[k].eastLon, 90);
    EXPECT_EQ(zoom.mapCatalogue[k].isPolar, 0);
  }
}

}  // namespace
