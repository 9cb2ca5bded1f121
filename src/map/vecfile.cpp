// Map vector files: decoding and encoding the quantized, delta-coded layers.
#include "map/vecfile.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint64_t kFnvOffset = 14695981039346656037ull;  // FNV-1a 64 start value
constexpr uint64_t kFnvPrime = 1099511628211ull;          // FNV-1a 64 multiplier
// The table ends at 72 + 4 * 12 = 120, which is kVectorHeaderSize: a new layer or a wider entry
// must move that constant too.
constexpr size_t kLayerTableOffset = 72;                  // the layers' size table
constexpr size_t kLayerEntrySize = 12;                    // paths, points, bytes
constexpr int kMaxVarintBytes = 5;                        // a 32-bit value takes at most 5 bytes

// Built by shifts, so the result does not depend on the host's byte order or on p's alignment.
// Each byte is widened to unsigned first, because 0x80 << 24 would not fit an int.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint64_t ReadU64(const uint8_t* p) { return ReadU32(p) | static_cast<uint64_t>(ReadU32(p + 4)) << 32; }

double ReadF64(const uint8_t* p) {
  const uint64_t bits = ReadU64(p);
  double value;
  // Copying the bits avoids reading an integer through a double pointer, which the aliasing rules
  // forbid.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int k = 0; k < 4; k++) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

void PutU64(std::vector<uint8_t>& out, uint64_t v) {
  PutU32(out, static_cast<uint32_t>(v));
  PutU32(out, static_cast<uint32_t>(v >> 32));
}

void PutF64(std::vector<uint8_t>& out, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutU64(out, bits);
}

// Seven bits a byte, lowest first, with bit 7 set on every byte but the last: 300 becomes 0xAC
// 0x02.
void PutVarint(std::vector<uint8_t>& out, uint32_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

// Folds the sign into bit 0, so small differences of either sign stay short: 0, -1, 1, -2 become
// 0, 1, 2, 3. For a negative v, v >> 31 is all ones and flips the shifted bits.
uint32_t ZigZag(int32_t v) { return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31); }

// A reader of varints within [p, end).
struct VarintReader {
  const uint8_t* p;    // next byte
  const uint8_t* end;  // one past the last byte
};

// The next varint of at most kMaxVarintBytes bytes; false when the bytes end
// first or the value does not fit 32 bits.
bool NextVarint(VarintReader& r, uint32_t& value) {
  // Most differences take one or two bytes: those without a branch on which.
  if (r.end - r.p >= 2) {
    const uint32_t b0 = r.p[0], b1 = r.p[1];
    // Fails only when both bytes carry the continuation bit; such longer values go to the loop
    // below.
    if (!(b0 & b1 & 0x80)) {
      const uint32_t more = b0 >> 7;
      // The mask is all ones when b0 continues and zero when it does not, since b1 then belongs to
      // the next varint. 0xAC 0x02 gives 0x2C | 0x100 = 300 and moves p by 2.
      value = (b0 & 0x7F) | (((b1 & 0x7F) << 7) & (0u - more));
      r.p += 1 + more;
      return true;
    }
  }
  uint32_t v = 0;
  // Also takes the last single byte of the range, where two bytes cannot be read at once.
  for (int k = 0; k < kMaxVarintBytes; k++) {
    if (r.p == r.end) return false;
    const uint8_t b = *r.p++;
    // The fifth byte supplies bits 28 to 31 only, so anything above 0x0F would overflow 32 bits or
    // ask for a sixth byte.
    if (k == kMaxVarintBytes - 1 && b > 0x0F) return false;
    v |= static_cast<uint32_t>(b & 0x7F) << (7 * k);
    if (!(b & 0x80)) {
      value = v;
      return true;
    }
  }
  return false;
}

// Undoes ZigZag, 3 giving 1 ^ -1 = -2, in 64 bits so that the caller's sums have room.
int64_t UnZigZag(uint32_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

// Decodes one layer's bytes into its paths and points.
bool DecodeLayer(VarintReader r, uint32_t pathCount, uint32_t pointCount, const VectorGrid& grid,
                 std::vector<VectorPath>& paths, std::vector<float>& lonLat) {
  paths.resize(pathCount);
  lonLat.resize(2 * static_cast<size_t>(pointCount));
  // Being 64-bit and signed, it makes pointCount - first below a signed 64-bit subtraction.
  int64_t first = 0;
  for (uint32_t k = 0; k < pathCount; k++) {
    uint32_t count;
    // Bounding each count by the points still unclaimed keeps every path inside the layer's
    // points.
    if (!NextVarint(r, count) || count == 0 || count > pointCount - first) return false;
    paths[k] = VectorPath{static_cast<int32_t>(first), static_cast<int32_t>(count)};
    first += count;
  }
  // The paths must use up the points exactly, leaving none without a path.
  if (first != pointCount) return false;
  // The grid positions of the globe's range: checking each point's position
  // against them keeps the running sums from overflowing as well.
  const int64_t xLow = static_cast<int64_t>(std::ceil((-kMaxVectorLongitude - grid.originLon) / grid.stepLon));
  // Low bounds round up and high bounds down, so the limits stay inside the range: origin 0 and
  // step 0.5 allow x from -1440 to 1440. SaneGrid's minimum step keeps the quotients far within
  // int64_t.
  const int64_t xHigh = static_cast<int64_t>(std::floor((kMaxVectorLongitude - grid.originLon) / grid.stepLon));
  const int64_t yLow = static_cast<int64_t>(std::ceil((-kMaxVectorLatitude - grid.originLat) / grid.stepLat));
  const int64_t yHigh = static_cast<int64_t>(std::floor((kMaxVectorLatitude - grid.originLat) / grid.stepLat));
  // Not reset between paths: a path's first point is a difference from the last point of the path
  // before, as EncodeVectorFile writes it.
  int64_t x = 0, y = 0;
  float* out = lonLat.data();
  for (uint32_t k = 0; k < pointCount; k++) {
    uint32_t dx, dy;
    if (!NextVarint(r, dx) || !NextVarint(r, dy)) return false;
    x += UnZigZag(dx);
    y += UnZigZag(dy);
    if (x < xLow || x > xHigh || y < yLow || y > yHigh) return false;
    *out++ = static_cast<float>(grid.originLon + grid.stepLon * static_cast<double>(x));
    *out++ = static_cast<float>(grid.originLat + grid.stepLat * static_cast<double>(y));
  }
  return r.p == r.end;
}

// A NaN step fails its comparisons and is refused like one out of range. DecodeLayer divides by
// the steps, so this must pass first.
bool SaneGrid(const VectorGrid& grid) {
  auto sane = [](double v, double limit) { return std::isfinite(v) && std::fabs(v) <= limit; };
  return sane(grid.originLon, kMaxVectorLongitude) && sane(grid.originLat, kMaxVectorLatitude) &&
         grid.stepLon > 1e-7 && grid.stepLon <= 1 && grid.stepLat > 1e-7 && grid.stepLat <= 1;
}

}  // namespace

// The product wraps modulo 2^64, as FNV-1a intends; with size 0 the start value is returned.
uint64_t MapFileHash(const uint8_t* bytes, size_t size) {
  uint64_t h = kFnvOffset;
  for (size_t k = 0; k < size; k++) h = (h ^ bytes[k]) * kFnvPrime;
  return h;
}

bool DecodeVectorFile(const uint8_t* bytes, size_t size, VectorFileData& data) {
  // Comes first because the header reads below reach up to byte 119 unchecked.
  if (size < kVectorHeaderSize || size > kMaxVectorFileSize) return false;
  if (std::memcmp(bytes, kVectorMagic, sizeof kVectorMagic) != 0 || ReadU32(bytes + 12) != 0) return false;
  data.mapSize = ReadU32(bytes + 8);
  data.mapHash = ReadU64(bytes + 16);
  const VectorGrid grid{ReadF64(bytes + 24), ReadF64(bytes + 32), ReadF64(bytes + 40), ReadF64(bytes + 48)};
  if (!SaneGrid(grid)) return false;
  int32_t box[4];
  for (int k = 0; k < 4; k++) box[k] = static_cast<int32_t>(ReadU32(bytes + 56 + 4 * k));
  data.west = grid.originLon + grid.stepLon * box[0];
  data.east = grid.originLon + grid.stepLon * box[1];
  data.south = grid.originLat + grid.stepLat * box[2];
  data.north = grid.originLat + grid.stepLat * box[3];
  if (!(data.west < data.east && data.south < data.north && data.east - data.west <= 360 + kVectorBoxSlack &&
        std::fabs(data.west) <= kMaxVectorLongitude && std::fabs(data.east) <= kMaxVectorLongitude &&
        std::fabs(data.south) <= kMaxVectorLatitude && std::fabs(data.north) <= kMaxVectorLatitude))
    return false;
  // Never exceeds size: each layer's byteCount is checked against size - offset before it is
  // added, so that subtraction cannot wrap.
  size_t offset = kVectorHeaderSize;
  for (int layer = 0; layer < kVectorLayerCount; layer++) {
    const uint8_t* entry = bytes + kLayerTableOffset + kLayerEntrySize * layer;
    const uint32_t pathCount = ReadU32(entry), pointCount = ReadU32(entry + 4), byteCount = ReadU32(entry + 8);
    // Each path count takes a byte and each point two at least: counts the
    // bytes cannot hold are refused before anything is reserved.
    if (byteCount > size - offset || pathCount > byteCount || pointCount > byteCount / 2 ||
        pointCount > INT32_MAX)
      return false;
    const VarintReader r{bytes + offset, bytes + offset + byteCount};
    if (!DecodeLayer(r, pathCount, pointCount, grid, data.paths[layer], data.lonLat[layer])) return false;
    offset += byteCount;
  }
  // Bytes left after the last layer make the file invalid.
  return offset == size;
}

std::vector<uint8_t> EncodeVectorFile(const VectorFileSource& source) {
  // The order of the writes below fixes the header's offsets, which DecodeVectorFile reads as
  // constants.
  std::vector<uint8_t> out(kVectorMagic, kVectorMagic + sizeof kVectorMagic);
  PutU32(out, source.mapSize);
  PutU32(out, 0);
  PutU64(out, source.mapHash);
  PutF64(out, source.grid.originLon);
  PutF64(out, source.grid.originLat);
  PutF64(out, source.grid.stepLon);
  PutF64(out, source.grid.stepLat);
  for (int32_t v : {source.west, source.east, source.south, source.north}) PutU32(out, static_cast<uint32_t>(v));
  // Coded aside first, since the size table stands before the data and needs each layer's byte
  // count.
  std::vector<uint8_t> body[kVectorLayerCount];
  for (int layer = 0; layer < kVectorLayerCount; layer++) {
    const QuantizedLayer& q = source.layers[layer];
    for (int32_t count : q.counts) PutVarint(body[layer], static_cast<uint32_t>(count));
    // Grid x of 100, 103, 101 is stored as the differences 100, 3, -2, zigzagged to 200, 6, 3.
    // Successive positions must differ by an amount that fits int32_t.
    int32_t x = 0, y = 0;
    // Written with k + 1 so that an empty layer is skipped without the unsigned size wrapping
    // below zero.
    for (size_t k = 0; k + 1 < q.xy.size(); k += 2) {
      PutVarint(body[layer], ZigZag(q.xy[k] - x));
      PutVarint(body[layer], ZigZag(q.xy[k + 1] - y));
      x = q.xy[k];
      y = q.xy[k + 1];
    }
    PutU32(out, static_cast<uint32_t>(q.counts.size()));
    PutU32(out, static_cast<uint32_t>(q.xy.size() / 2));
    PutU32(out, static_cast<uint32_t>(body[layer].size()));
  }
  for (const std::vector<uint8_t>& b : body) out.insert(out.end(), b.begin(), b.end());
  return out;
}
