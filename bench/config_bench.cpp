// Start-up reading benchmarks: the shipped dgconfig.dat (334 TZONE lines
// and the modes) read from memory, the cost of every headless run.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "config/configfile.h"
#include "config/zones.h"
#include "platform/platform.h"

namespace {

void BM_ReadShippedConfiguration(benchmark::State& state) {
  std::ifstream in(std::string(DG_SOURCE_DATA_DIR) + "/dgconfig.dat", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state) {
    ClearZones();
    zones.zoneTable[0] = ZoneRecord{"GMT", "GMT", "GMT", 0, 0, 0, 0, ""};
    DataFile file;
    file.bytes = bytes;
    file.open = true;
    InterpretConfigurationLines(file);
    benchmark::DoNotOptimize(zones.zoneCount);
  }
}
BENCHMARK(BM_ReadShippedConfiguration)->Unit(benchmark::kMicrosecond);

}  // namespace
