// Driver benchmarks: a display pass on the world and polar maps, start-up to the first picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/run.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "driver/update.h"
#include "graphics/graphics.h"
#include "places/redraw.h"
#include "platform/platform.h"

namespace {

// Starts a headless program with these keyword parameters and draws its
// static picture. The key script is never read, so no pass ends the run.
void StartHeadless(const std::vector<std::string>& keywords) {
  std::string error;
  platformOptions = PlatformOptions{};
  platformOptions.frontend = Frontend::Headless;
  platformOptions.haveAt = true;
  platformOptions.atUnixSeconds = 603806400;  // 1989-02-18 12:00:00
  platformOptions.keys = "x";
  platformOptions.fps = 0;
  platformOptions.dataDir = DG_SOURCE_DATA_DIR;
  if (!PlatformStart(error)) return;
  std::vector<std::string> arguments = {"NOCOPY"};
  arguments.insert(arguments.end(), keywords.begin(), keywords.end());
  StartUp(arguments);
  keyTailMark = KeyTail();
  FullRedraw();
}

// Passes with the clock standing still, or moving on by secondsPerPass as the
// clock of a running program does.
void DisplayPass(benchmark::State& state, const std::vector<std::string>& keywords,
                 double secondsPerPass = 0) {
  StartHeadless(keywords);
  for (auto _ : state) {
    keyTailMark = KeyTail();
    g.displayOffset += secondsPerPass / 86400;
    UpdateDisplay();
  }
  PlatformStop();
}

// The plain sun and the accurate one (goal: at most 10 us more a pass), and
// the shipped set: the accurate sun with the twilight bands and the moon.
void BM_DisplayPassWorld(benchmark::State& state) { DisplayPass(state, {"MAP1", "PLAINSUN", "NOTWILIGHT", "NOMOON"}); }
void BM_DisplayPassPolar(benchmark::State& state) { DisplayPass(state, {"MAP2", "PLAINSUN", "NOTWILIGHT", "NOMOON"}); }
void BM_DisplayPassWorldPrecise(benchmark::State& state) { DisplayPass(state, {"MAP1", "PRECISE", "NOTWILIGHT", "NOMOON"}); }
void BM_DisplayPassPolarPrecise(benchmark::State& state) { DisplayPass(state, {"MAP2", "PRECISE", "NOTWILIGHT", "NOMOON"}); }
void BM_DisplayPassWorldRunning(benchmark::State& state) {
  DisplayPass(state, {"MAP1", "PLAINSUN", "NOTWILIGHT", "NOMOON"}, 1);
}
void BM_DisplayPassWorldPreciseRunning(benchmark::State& state) {
  DisplayPass(state, {"MAP1", "PRECISE", "NOTWILIGHT", "NOMOON"}, 1);
}
void BM_DisplayPassWorldTwilightMoon(benchmark::State& state) { DisplayPass(state, {"MAP1", "PRECISE", "TWILIGHT", "MOON"}); }
void BM_DisplayPassPolarTwilightMoon(benchmark::State& state) { DisplayPass(state, {"MAP2", "PRECISE", "TWILIGHT", "MOON"}); }

void BM_StartUpToFirstPicture(benchmark::State& state) {
  std::vector<std::string> args = {"dayglobe", "--headless", "--at", "1989-02-18T12:00:00",
                                   "--data", DG_SOURCE_DATA_DIR, "NOCOPY"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  for (auto _ : state) benchmark::DoNotOptimize(RunDayglobe(static_cast<int>(argv.size()), argv.data()));
}

// Writing the snapshot of the world map as a PNG file (packing, compression
// and the write), as the headless snapshot does at its end.
void BM_WriteSnapshotPng(benchmark::State& state) {
  StartHeadless({"MAP1", "PLAINSUN", "NOTWILIGHT", "NOMOON"});
  UpdateDisplay();
  std::vector<uint8_t> indices(size_t(kPictureWidth) * kPictureHeight);
  uint32_t palette[16];
  RenderShownPicture(indices.data(), palette);
  const std::string path = "/tmp/dg_bench_snapshot.png";
  for (auto _ : state) benchmark::DoNotOptimize(WritePng(path, indices.data(), kPictureWidth, kPictureHeight, palette));
  std::remove(path.c_str());
  PlatformStop();
}

}  // namespace

BENCHMARK(BM_WriteSnapshotPng)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DisplayPassWorld)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DisplayPassPolar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DisplayPassWorldPrecise)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DisplayPassPolarPrecise)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DisplayPassWorldRunning)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DisplayPassWorldPreciseRunning)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DisplayPassWorldTwilightMoon)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DisplayPassPolarTwilightMoon)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartUpToFirstPicture)->Unit(benchmark::kMillisecond);
