// Graphics device benchmarks: whole-page operations, spans, the flood fill and the picture.
#include <benchmark/benchmark.h>

#include <cstring>

#include "graphics/graphics.h"
#include "platform/platform.h"

static void SetUpDevice() {
  InitGraphicsUnit();
  SetGraphicsDefaults();
  SetGraphicsMode(false);
}

// The display update's reset of the day/night plane.
static void BM_FillPagePlane3(benchmark::State& state) {
  SetUpDevice();
  for (auto _ : state) {
    FillPage(0, 8, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillPagePlane3);

static void BM_CopyPage(benchmark::State& state) {
  SetUpDevice();
  for (auto _ : state) {
    CopyPage(0, 1, 15);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyPage);

// The terminator's row: a full-width span into plane 3, every row of the page.
static void BM_DrawSpanFullRows(benchmark::State& state) {
  SetUpDevice();
  gd.planeMask = 8;
  SetDrawMode(0, 15);
  for (auto _ : state) {
    for (int16_t y = 0; y < 350; ++y) DrawSpan(0, y, 639);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 350);
}
BENCHMARK(BM_DrawSpanFullRows);

// The polar terminator's fill of the whole screen around a drawn outline.
static void BM_FloodFillScreen(benchmark::State& state) {
  SetUpDevice();
  gd.planeMask = 8;
  gd.comparePlanes = 8;
  for (auto _ : state) {
    state.PauseTiming();
    FillPage(0, 8, 0);
    SetDrawMode(0, 15);
    DrawEllipse(320, 175, 150, 120);
    state.ResumeTiming();
    FloodFill(0, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FloodFillScreen);

static void BM_RenderShownPicture(benchmark::State& state) {
  SetUpDevice();
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < kPlaneBytes; ++i) gd.planes[0][k][i] = static_cast<uint8_t>(i * (k + 3));
  static uint8_t indices[640 * 350];
  uint32_t rgb[16];
  for (auto _ : state) {
    RenderShownPicture(indices, rgb);
    benchmark::DoNotOptimize(indices);
  }
}
BENCHMARK(BM_RenderShownPicture);

// The window's conversion of the whole page to its texture pixels.
static void BM_RenderShownRowsArgb(benchmark::State& state) {
  SetUpDevice();
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < kPlaneBytes; ++i) gd.planes[0][k][i] = static_cast<uint8_t>(i * (k + 3));
  static uint32_t pixels[640 * 350];
  for (auto _ : state) {
    PictureRows(0, 349, pixels);
    benchmark::DoNotOptimize(pixels);
  }
}
BENCHMARK(BM_RenderShownRowsArgb);

static void BM_DrawTextLegend(benchmark::State& state) {
  SetUpDevice();
  gd.textBackground = 4;
  for (auto _ : state) DrawText(3, 336, "Mon 21 Jun 2027 12:00:00 GMT  Sun 23.44N 0.00E");
}
BENCHMARK(BM_DrawTextLegend);
