// Fuzz target: a map vector file of any bytes through the decoder and through
// LoadMapVectors (read by name from memory); every decoded point of every
// path is read, so a path reaching past its layer's points shows.
#include <cstddef>
#include <cstdint>

#include "map/vecfile.h"
#include "map/vectors.h"
#include "platform/backend.h"

namespace {

// Sums every point of every path, so that each one is read.
double Walk(const MapVectors& v) {
  double sum = 0;
  for (const VectorLayer& layer : v.layers)
    for (int p = 0; p < layer.pathCount; p++)
      for (int k = 0; k < layer.paths[p].count; k++) {
        const float* point = layer.lonLat + 2 * (layer.paths[p].first + k);
        sum += point[0] + point[1];
      }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t map[] = {'m', 'a', 'p'};
  VectorFileData decoded;
  if (DecodeVectorFile(data, size, decoded)) {
    for (int k = 0; k < kVectorLayerCount; k++)
      for (const VectorPath& p : decoded.paths[k])
        if (p.first < 0 || p.count < 1 || 2 * (static_cast<size_t>(p.first) + p.count) > decoded.lonLat[k].size())
          __builtin_trap();
  }
  SetMemoryFile("Map9.vec", data, size);
  SetMemoryFile("Map9.EGA", map, sizeof map);
  SetMemoryFile("Map1.vec", data, size);
  volatile double sum = Walk(LoadMapVectors("Map9.EGA")) + Walk(LoadWorldVectors());
  (void)sum;
  return 0;
}
