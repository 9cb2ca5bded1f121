// Shared set-up for the pointer tool tests: map fixtures in a temp folder
// that is also the data folder, a key script, and the texts the tools draw.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/pointer.h"
#include "map_testing.h"
#include "platform/backend.h"

// A uniform map picture (colour 1) with this trailer, as a file's bytes.
inline std::vector<uint8_t> FixtureMap(const std::string& projection, const std::string& top,
                                       const std::string& bottom, const std::string& west,
                                       const std::string& east) {
  std::vector<uint8_t> colours(640 * 350, 1);
  return MapFileBytes(colours, Trailer(MapFields(projection, top, bottom, west, east)));
}

// Map tests in a temp folder that is both the current and the data folder,
// so only the fixtures written there are seen; texts drawn go to a log.
class ToolTest : public ::testing::Test {
 protected:
  TempFolder folder;
  std::string logPath;

  void SetUp() override {
    SetUpMapTest();
    ResetPlatformState();
    platformOptions = PlatformOptions{};
    platformOptions.dataDir = folder.path.string();
    logPath = (folder.path / "tool.log").string();
  }
  void TearDown() override {
    CloseLog();
    platformOptions = PlatformOptions{};
  }

  // Starts the keyboard afresh with a key script ({mouse} items install the
  // mouse), probes the pointer and starts a fresh log.
  void Script(const std::string& keys) {
    ResetPlatformState();
    platformOptions.keys = keys;
    std::string error;
    ASSERT_TRUE(LoadKeyScript(error)) << error;
    pointer = PointerState{1, 0, false, {}, 0, 0};
    InitPointer();
    ASSERT_TRUE(OpenLog(logPath));
  }

  // The logged texts drawn at row y, each as "X COLOUR TEXT".
  std::vector<std::string> TextsAt(int y) {
    std::vector<std::string> texts;
    std::FILE* f = std::fopen(logPath.c_str(), "r");
    if (!f) return texts;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
      int x, row, colour, used = 0;
      if (std::sscanf(line, "text %d %d %d \"%n", &x, &row, &colour, &used) != 3 || used == 0) continue;
      if (row != y) continue;
      std::string text = line + used;
      if (!text.empty() && text.back() == '\n') text.pop_back();
      if (!text.empty() && text.back() == '"') text.pop_back();
      texts.push_back(std::to_string(x) + " " + std::to_string(colour) + " " + text);
    }
    std::fclose(f);
    return texts;
  }
};
