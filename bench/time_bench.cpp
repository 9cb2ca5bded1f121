// Benchmarks of the time and sun code: sun position, table trigonometry, sunrise/sunset, zones.
#include <benchmark/benchmark.h>

#include "config/zones.h"
#include "time/precise_sun.h"
#include "time/sun.h"
#include "time/trig.h"

namespace {

void SetUpState() {
  ClearZones();
  sunState.sunAngleSin = kSunAngleSinDefault;
  BuildTrigTables();
}

void BM_SunPosition(benchmark::State& state) {
  SetUpState();
  DayNumber t = 16120.5;
  for (auto _ : state) {
    double lat, lon;
    SunPosition(t, lat, lon);
    benchmark::DoNotOptimize(lat);
    benchmark::DoNotOptimize(lon);
    t += 0.001;
  }
}
BENCHMARK(BM_SunPosition);

// The accurate sun as a pass computes it: interpolated, with a new full
// evaluation once a TT day (a step of 1.4 minutes crosses one every 1000 calls).
void BM_PreciseSunPosition(benchmark::State& state) {
  SetUpState();
  ResetPreciseSun();
  DayNumber t = 16120.5;
  for (auto _ : state) {
    double lat, lon;
    PreciseSunPosition(t, lat, lon);
    benchmark::DoNotOptimize(lat);
    benchmark::DoNotOptimize(lon);
    t += 0.001;
  }
}
BENCHMARK(BM_PreciseSunPosition);

// The chain evaluated in full at one instant (what a full evaluation costs).
void BM_ApparentSunFull(benchmark::State& state) {
  SetUpState();
  DayNumber t = 16120.5;
  for (auto _ : state) {
    double ra, dec, gst;
    ApparentSunFull(t, ra, dec, gst);
    benchmark::DoNotOptimize(ra);
    t += 0.001;
  }
}
BENCHMARK(BM_ApparentSunFull)->Unit(benchmark::kMicrosecond);

// Sunrise and sunset searched anew for a new day (what the first pass of a day costs).
void BM_PreciseRiseSetNewDay(benchmark::State& state) {
  SetUpState();
  ResetPreciseSun();
  DayNumber day = 16120;
  std::string text;
  text.reserve(24);
  for (auto _ : state) {
    PreciseSunriseSunsetText(day + 0.5, day + 0.5, 0.68, -1.34, text);
    benchmark::DoNotOptimize(text.data());
    day += 1;
  }
}
BENCHMARK(BM_PreciseRiseSetNewDay)->Unit(benchmark::kMicrosecond);

void BM_TableSin(benchmark::State& state) {
  SetUpState();
  int a = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TableSin(static_cast<BinaryAngle>(a - 16384)));
    a = (a + 97) & 32767;
  }
}
BENCHMARK(BM_TableSin);

void BM_TableArcTan(benchmark::State& state) {
  SetUpState();
  int32_t p = 1, q = 70000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TableArcTan(p, q));
    p = (p * 7 + 13) % 100000 - 50000;
  }
}
BENCHMARK(BM_TableArcTan);

void BM_IntSqrt(benchmark::State& state) {
  SetUpState();
  int32_t n = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(IntSqrt(n));
    n = (n * 31 + 7) & 0x0FFFFFFF;
  }
}
BENCHMARK(BM_IntSqrt);

void BM_SunriseSunsetText(benchmark::State& state) {
  SetUpState();
  for (auto _ : state)
    benchmark::DoNotOptimize(SunriseSunsetText(0.5, -11.648053382160022, 3.4186963048224244,
                                               38.8977 * kDegToRad, -77.0365 * kDegToRad));
}
BENCHMARK(BM_SunriseSunsetText);

// Offset of a tz zone, as each display pass and each place time asks it.
void BM_TzZoneOffset(benchmark::State& state) {
  SetUpState();
  DefineTzZone("TZONE NY America/New_York");
  ZoneRecord& z = zones.zoneTable[1];
  DayNumber t = 30000.25;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ZoneOffset(z, t));
    t += 0.01;
  }
}
BENCHMARK(BM_TzZoneOffset);

// Offset of a tz zone at instants months apart, so nearly every call finds a
// new period (time travel with F and T), across 1945-2099.
void BM_TzZoneOffsetNewPeriod(benchmark::State& state) {
  SetUpState();
  DefineTzZone("TZONE NY America/New_York");
  ZoneRecord& z = zones.zoneTable[1];
  DayNumber t = 1.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ZoneOffset(z, t));
    t += 97.3;
    if (t > 56000) t -= 56000;
  }
}
BENCHMARK(BM_TzZoneOffsetNewPeriod);

}  // namespace
