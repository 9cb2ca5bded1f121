// Benchmarks of the map code: loading Map1, the rectangular terminator in
// both forms, the polar terminator with its fill, the twilight bands on
// both projections, and the grid.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>

#include "config/settings.h"
#include "graphics/graphics.h"
#include "map/grid.h"
#include "map/mapfile.h"
#include "map/projection.h"
#include "map/terminator.h"
#include "map/vectors.h"
#include "map/twilight.h"
#include "platform/platform.h"
#include "time/sun.h"
#include "time/trig.h"

namespace {

// Puts the map code's global state into a known condition, prepares a map or a vector file outside
// the timed loop, and then times one load or drawing call per iteration. The benchmarks share
// settings, gd and the loaded map, so every one calls SetUpMapState before it sets its own
// options; options set earlier would be cleared. Drawings go to the current draw page, the day and
// twilight ones into plane 3. A benchmark whose data file is absent is skipped with an error.
void SetUpMapState() {
  ClearSettings();
  BuildTrigTables();
  // Only an empty folder is filled in, so one chosen earlier in the process stays in force.
  if (platformOptions.dataDir.empty()) platformOptions.dataDir = DG_SOURCE_DATA_DIR;
  SetGraphicsDefaults();
  gd.graphicsActive = false;
  gd.fullColourMap = false;
  std::memcpy(screenPalette, kInitialScreenPalette, sizeof screenPalette);
  SwitchScreen(1, {});
  gd.comparePlanes = 15;
  ResetMapFileState();
  SetFreeMemory(400000);
  keyTailMark = KeyTail();
}

// Loads map n; false when its file is not there.
bool Load(int n) {
  if (ResolveDataFile("Map" + std::to_string(n) + ".EGA").empty()) return false;
  settings.mapNumber = static_cast<int16_t>(n);
  LoadMap();
  // LoadMap may leave a different number in settings, so the load counts as done only if n is
  // still there.
  return settings.mapNumber == n;
}

void BM_LoadMap1(benchmark::State& state) {
  SetUpMapState();
  settings.useVideoRam = static_cast<uint8_t>(state.range(0));
  if (!Load(1)) {
    state.SkipWithError("data/Map1.EGA is missing");
    return;
  }
  for (auto _ : state) {
    // Set again before each load, because Load treats the number as something LoadMap can change.
    settings.mapNumber = 1;
    LoadMap();
  }
}
BENCHMARK(BM_LoadMap1)->Arg(0)->Arg(1)->ArgName("useVideoRam");

// The map with the largest vector file (read and decoded from disk, or read
// again and found unchanged), and that file's size.
std::string LargestVectorMap(uintmax_t& size) {
  std::string best;
  size = 0;
  std::error_code ec;
  // With the error code passed, a folder that cannot be opened gives an empty loop, and the caller
  // gets an empty name and size 0.
  for (const auto& entry : std::filesystem::directory_iterator(DG_SOURCE_DATA_DIR, ec))
    if (entry.path().extension() == ".vec" && entry.file_size(ec) > size) {
      size = entry.file_size(ec);
      // LoadMapVectors is asked by the map's name, so Map1.vec is returned as Map1.EGA.
      best = entry.path().stem().string() + ".EGA";
    }
  return best;
}

void BM_LoadMapVectors(benchmark::State& state) {
  SetUpMapState();
  uintmax_t size = 0;
  const std::string map = LargestVectorMap(size);
  const bool again = state.range(0) != 0;
  // This untimed load also leaves the vectors in memory, which the again case needs from its first
  // iteration.
  if (map.empty() || !LoadMapVectors(map).present) {
    state.SkipWithError("no shipped vector data");
    return;
  }
  for (auto _ : state) {
    if (!again) ForgetMapVectors();
    benchmark::DoNotOptimize(LoadMapVectors(map).layers[kVectorLand].pointCount);
  }
  state.SetLabel(map + ", " + std::to_string(size) + " bytes");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_LoadMapVectors)->Arg(0)->Arg(1)->ArgName("again")->Unit(benchmark::kMillisecond);

void BM_DaylightRectangular(benchmark::State& state) {
  SetUpMapState();
  settings.mapNumber = 0;
  LoadMap();  // the whole world
  settings.fastMode = static_cast<uint8_t>(state.range(0));
  gd.planeMask = 8;
  double sunLat = 23.44;
  for (auto _ : state) {
    DrawDaylightRectangular(sunLat, 37.5, false, settings.fastMode != 0);
    // Alternates between 23.44 and -23.44, so consecutive passes never draw the same curve.
    sunLat = -sunLat;
  }
}
BENCHMARK(BM_DaylightRectangular)->Arg(1)->Arg(0)->ArgName("fast");

void BM_DaylightPolarMap2(benchmark::State& state) {
  SetUpMapState();
  if (!Load(2)) {
    state.SkipWithError("data/Map2.EGA is missing");
    return;
  }
  for (auto _ : state) {
    // Removes the previous pass's daylight so that each fill starts from an empty plane; the
    // clearing is part of the measured time.
    std::memset(gd.planes[gd.drawPage][3], 0, kPlaneBytes);
    DrawDaylightPolar(17.5, 45, false);
  }
}
BENCHMARK(BM_DaylightPolarMap2);

void BM_TwilightRectangular(benchmark::State& state) {
  SetUpMapState();
  settings.mapNumber = 0;
  LoadMap();  // the whole world
  // Set here so that the result does not depend on which benchmark ran before.
  sunState.sunAngleSin = kSunAngleSinDefault;
  gd.planeMask = 8;
  double sunLat = 23.44;
  for (auto _ : state) {
    std::memset(gd.planes[gd.drawPage][3], 0, kPlaneBytes);
    DrawTwilightRectangular(sunLat, 37.5, false, sunState.sunAngleSin);
    sunLat = -sunLat;
  }
}
BENCHMARK(BM_TwilightRectangular);

void BM_TwilightPolarMap2(benchmark::State& state) {
  SetUpMapState();
  if (!Load(2)) {
    state.SkipWithError("data/Map2.EGA is missing");
    return;
  }
  sunState.sunAngleSin = kSunAngleSinDefault;
  gd.planeMask = 8;
  for (auto _ : state) {
    std::memset(gd.planes[gd.drawPage][3], 0, kPlaneBytes);
    DrawTwilightPolar(17.5, 45, false, sunState.sunAngleSin);
  }
}
BENCHMARK(BM_TwilightPolarMap2);

void BM_DrawGrid(benchmark::State& state) {
  SetUpMapState();
  bool polar = state.range(0) != 0;
  if (!Load(polar ? 2 : 1)) {
    state.SkipWithError("data/Map1.EGA or Map2.EGA is missing");
    return;
  }
  settings.gridOn = 1;
  settings.gridLabelsOn = 1;
  settings.gridSpacing = 15;
  uint8_t saved[4][kPlaneBytes];
  // Keeps all four planes of the map without a grid, for restoring before each pass.
  std::memcpy(saved, gd.planes[gd.drawPage], sizeof saved);
  for (auto _ : state) {
    // Restoring the map and the drawing state is left out of the time, and each grid is drawn on
    // the same picture.
    state.PauseTiming();
    std::memcpy(gd.planes[gd.drawPage], saved, sizeof saved);
    gd.planeMask = 15;
    gd.drawColour = 15;
    SetCombineMode(0);
    state.ResumeTiming();
    DrawGrid();
  }
}
BENCHMARK(BM_DrawGrid)->Arg(0)->Arg(1)->ArgName("polar");

}  // namespace
