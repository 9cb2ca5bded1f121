// Shared set-up for the place tests: a blank world map on screen, the zone
// table's "GMT" entry, and place files written to a fresh current folder
// (with an empty data folder, so the shipped place files are not found).
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/settings.h"
#include "config/zones.h"
#include "map_testing.h"
#include "places/places.h"
#include "places/redraw.h"
#include "platform/platform.h"

class PlacesTest : public ::testing::Test {
 protected:
  std::filesystem::path root, previous;
  std::string savedDataDir;

  void SetUp() override {
    SetUpMapTest();
    UseMap(90, -90, -180, 180);
    ClearZones();
    zones.zoneTable[0] = ZoneRecord{"GMT", "GMT", "GMT", 0, 0, 0, 0, ""};
    zones.pcZone = zones.zoneTable[0];
    zones.displayZone = zones.zoneTable[0];
    settings.placesOn = 1;
    settings.markersOn = 1;
    settings.mapNumber = 1;
    settings.legendMode = 4;
    ClearPlaces();
    redraw = RedrawState{};
    redraw.mapAreaBottom = MapAreaBottom(settings.legendMode);
    gd.fontIndex = 2;
    gd.drawColour = 15;

    previous = std::filesystem::current_path();
    root = std::filesystem::temp_directory_path() / ("dg_places_test_" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "cwd");
    std::filesystem::create_directories(root / "data");
    std::filesystem::current_path(root / "cwd");
    savedDataDir = platformOptions.dataDir;
    platformOptions.dataDir = (root / "data").string();
  }

  void TearDown() override {
    platformOptions.dataDir = savedDataDir;
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(root);
  }

  void WriteFile(const std::string& name, const std::string& text) const {
    std::ofstream out(root / "cwd" / name, std::ios::binary);
    out << text;
  }

  // Writes text as dayglobe.dat and reads it as the redraw does.
  void Read(const std::string& text) {
    WriteFile("dayglobe.dat", text);
    DrawPlaces();
  }

  static void Zone(const std::string& text) { DefineZone(text); }
};
