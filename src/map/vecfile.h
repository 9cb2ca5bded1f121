// Map vector files: the byte layout of a map's vector data (quantized points,
// delta and varint coded), its decoder and its encoder (used by the map tools).
//
// Layout, little-endian:
//   0  8 bytes  kVectorMagic
//   8  u32      byte size of the map file the data belongs to
//  12  u32      0 (reserved)
//  16  u64      MapFileHash of that map file's bytes
//  24  4 x f64  grid: origin longitude, origin latitude, longitude step, latitude step
//  56  4 x i32  covered box in grid steps: west, east, south, north
//  72  4 x (u32 paths, u32 points, u32 bytes)  the layers' sizes, in VectorLayerId order
// 120  the layers' data, one after the other: each path's point count (varint),
//      then each point as the zigzag varint differences of its grid x and y from
//      the previous point of the layer (the first from 0, 0).
// A point is origin + step * (grid x, grid y) in degrees.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "map/vectors.h"

constexpr char kVectorMagic[8] = {'D', 'G', 'V', 'E', 'C', '0', '1', '\n'};  // the file's first bytes
constexpr size_t kVectorHeaderSize = 120;             // bytes before the layers' data
constexpr size_t kMaxVectorFileSize = 16 << 20;       // larger files are not read
constexpr double kMaxVectorLongitude = 720;           // points lie within +-this longitude
constexpr double kMaxVectorLatitude = 90.01;          // and within +-this latitude (quantizing rounds)
constexpr double kVectorBoxSlack = 1e-6;              // degrees a box edge on the grid may miss a round value by

// The grid the points are quantized on.
struct VectorGrid {
  double originLon;  // degrees at grid x 0
  double originLat;  // degrees at grid y 0
  double stepLon;    // degrees per grid x step (> 0)
  double stepLat;    // degrees per grid y step (> 0)
};

// A decoded vector file.
struct VectorFileData {
  uint32_t mapSize;                                // byte size of the map file it belongs to
  uint64_t mapHash;                                // MapFileHash of that map file
  double west, east, south, north;                 // degrees: the covered box
  std::vector<float> lonLat[kVectorLayerCount];    // each layer's points, lon and lat in turn
  std::vector<VectorPath> paths[kVectorLayerCount];  // each layer's paths
};

// One layer on the grid, as the encoder takes it.
struct QuantizedLayer {
  std::vector<int32_t> xy;      // grid x and y of each point in turn
  std::vector<int32_t> counts;  // points of each path, in order (each >= 1)
};

// A vector file before coding.
struct VectorFileSource {
  uint32_t mapSize;                          // byte size of the map file it belongs to
  uint64_t mapHash;                          // MapFileHash of that map file
  VectorGrid grid;                           // the points' grid
  int32_t west, east, south, north;          // the covered box in grid steps
  QuantizedLayer layers[kVectorLayerCount];  // the layers, indexed by VectorLayerId
};

// The 64-bit FNV-1a hash of a map file's bytes, which ties vector data to it.
uint64_t MapFileHash(const uint8_t* bytes, size_t size);

// Decodes a vector file; false (data left in an unspecified state) when the
// bytes are not one exactly: wrong magic, sizes that disagree, a point off
// the globe's range, a bad box or grid, bytes missing or left over.
bool DecodeVectorFile(const uint8_t* bytes, size_t size, VectorFileData& data);

// The bytes of a vector file (every count >= 1, counts summing to the points).
std::vector<uint8_t> EncodeVectorFile(const VectorFileSource& source);
