// Benchmarks of the floor of a picture at a size: the day weight of every
// pixel from the sun's altitude (3840x2160 and 1920x1080, with twilight) and
// the PNG encoding of such a picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/state.h"
#include "map/projection.h"
#include "map/sizedmap.h"
#include "map/twilight.h"
#include "platform/backend.h"
#include "time/sun.h"

namespace {

void SetUpWorld() {
  ClearProgramState();
  sunState.sunAngleSin = -0.014538080502;  // -0.833 degrees
  proj = MapProjection{};
  proj.topLat = 90, proj.bottomLat = -90, proj.westLon = -180, proj.eastLon = 180;
}

void BM_SizedDayWeights(benchmark::State& state) {
  SetUpWorld();
  const int w = int(state.range(0)), h = int(state.range(1));
  const SizedMap m = LayOutSizedMap(w, h, -180, 180, -90, 90);
  std::vector<uint8_t> weights(size_t(w) * size_t(h));
  for (auto _ : state) {
    SizedDayWeights(m, 23.4, 45.0, false, sunState.sunAngleSin, true, weights.data());
    benchmark::DoNotOptimize(weights.data());
  }
}
BENCHMARK(BM_SizedDayWeights)->Args({3840, 2160})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// A picture like a map: bands of flat colour with a soft edge between them.
std::vector<uint32_t> MapLikePicture(int w, int h) {
  std::vector<uint32_t> p(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int band = (x / 97 + y / 61) % 3;
      p[size_t(y) * size_t(w) + size_t(x)] = band == 0 ? 0x0000AAu : band == 1 ? 0x00AA00u : 0x5555FFu;
    }
  return p;
}

void BM_RgbPngWrite(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const std::vector<uint32_t> picture = MapLikePicture(w, h);
  const std::string path = "/tmp/dg_bench_sized.png";
  for (auto _ : state) benchmark::DoNotOptimize(WriteRgbPng(path, picture.data(), w, h));
  std::remove(path.c_str());
}
BENCHMARK(BM_RgbPngWrite)->Args({3840, 2160})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace
