// Driver benchmarks: a display pass on the world and polar maps, start-up to the first picture,
// and the picture files (snapshot, time-lapse GIF, PNG series).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/run.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "driver/update.h"
#include "graphics/graphics.h"
#include "places/redraw.h"
#include "platform/backend.h"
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

// The folder the picture benchmarks write to: $DG_BENCH_DIR, else /tmp.
std::string BenchFolder() {
  const char* folder = std::getenv("DG_BENCH_DIR");
  return folder && *folder ? folder : "/tmp";
}

// Writing the snapshot of the world map as a PNG file (packing, compression
// and the write), as the headless snapshot does at its end.
void BM_WriteSnapshotPng(benchmark::State& state) {
  StartHeadless({"MAP1", "PLAINSUN", "NOTWILIGHT", "NOMOON"});
  UpdateDisplay();
  std::vector<uint8_t> indices(size_t(kPictureWidth) * kPictureHeight);
  uint32_t palette[16];
  RenderShownPicture(indices.data(), palette);
  const std::string path = BenchFolder() + "/dg_bench_snapshot.png";
  for (auto _ : state) benchmark::DoNotOptimize(WritePng(path, indices.data(), kPictureWidth, kPictureHeight, palette));
  std::remove(path.c_str());
  PlatformStop();
}

// A day of pictures as the time-lapse takes them: 96, 15 minutes apart, with
// the shipped keywords (the clock, the places and their times change).
struct DayOfPictures {
  std::vector<std::vector<uint8_t>> frames;  // palette indices, 640x350 each
  uint32_t palette[16];                      // the colours (the same for all)
};

const DayOfPictures& MakeDayOfPictures() {
  static DayOfPictures day;
  if (!day.frames.empty()) return day;
  constexpr int kFrames = 96;
  constexpr double kStepDays = 15.0 / (24 * 60);
  StartHeadless({"MAP1", "CITY"});
  for (int i = 0; i < kFrames; i++) {
    keyTailMark = KeyTail();
    UpdateDisplay();
    std::vector<uint8_t> indices(size_t(kPictureWidth) * kPictureHeight);
    RenderShownPicture(indices.data(), day.palette);
    day.frames.push_back(std::move(indices));
    g.displayOffset += kStepDays;
  }
  PlatformStop();
  return day;
}

// The day as one time-lapse GIF, a frame per iteration (the file is
// completed after every 96 frames); bytes: the size of the day's GIF.
void BM_TimeLapseGifFrame(benchmark::State& state) {
  const DayOfPictures& day = MakeDayOfPictures();
  const std::string path = BenchFolder() + "/dg_bench_day.gif";
  GifWriter* gif = nullptr;
  size_t frame = 0;
  for (auto _ : state) {
    if (!gif) gif = OpenGif(path, kPictureWidth, kPictureHeight, day.palette);
    AddGifFrame(gif, day.frames[frame].data(), day.palette);
    if (++frame == day.frames.size()) {
      CloseGif(gif);
      gif = nullptr;
      frame = 0;
    }
  }
  if (gif) CloseGif(gif);
  // The size of one whole day.
  gif = OpenGif(path, kPictureWidth, kPictureHeight, day.palette);
  for (const auto& f : day.frames) AddGifFrame(gif, f.data(), day.palette);
  CloseGif(gif);
  FILE* file = std::fopen(path.c_str(), "rb");
  std::fseek(file, 0, SEEK_END);
  state.counters["day_bytes"] = double(std::ftell(file));
  std::fclose(file);
  std::remove(path.c_str());
}

// The day as numbered PNGs, a picture per iteration; bytes: the day's total.
void BM_PngSeriesFrame(benchmark::State& state) {
  const DayOfPictures& day = MakeDayOfPictures();
  const std::string pattern = BenchFolder() + "/dg_bench_day-%02d.png";
  size_t frame = 0;
  for (auto _ : state) {
    WritePng(FrameFileName(pattern, int(frame) + 1), day.frames[frame].data(), kPictureWidth, kPictureHeight,
             day.palette);
    frame = (frame + 1) % day.frames.size();
  }
  double bytes = 0;
  for (size_t i = 0; i < day.frames.size(); i++) {
    const std::string name = FrameFileName(pattern, int(i) + 1);
    if (FILE* file = std::fopen(name.c_str(), "rb")) {
      std::fseek(file, 0, SEEK_END);
      bytes += double(std::ftell(file));
      std::fclose(file);
    }
    std::remove(name.c_str());
  }
  state.counters["day_bytes"] = bytes;
}

}  // namespace

BENCHMARK(BM_TimeLapseGifFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PngSeriesFrame)->Unit(benchmark::kMicrosecond);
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
