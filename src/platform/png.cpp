// PNG writing: a picture of palette indices as a 4-bit indexed PNG. The rows
// are compressed in one piece by libdeflate, the file is built in memory and
// written with one call.
#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/backend.h"

namespace {

// libdeflate's fastest level that still searches for matches: a snapshot is
// compressed in about half the time of zlib's fastest level and comes out
// smaller (the pictures are flat areas of colour).
constexpr int kCompressionLevel = 1;

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint8_t kBitDepth = 4;           // two pixels a byte
constexpr uint8_t kColourTypePalette = 3;  // indexed colour
constexpr uint8_t kFilterNone = 0;         // each row's filter byte: rows are stored as they are
constexpr int kPaletteSize = 16;
constexpr size_t kChunkFrame = 12;         // length, type and CRC around a chunk's data
constexpr size_t kHeaderSize = 13;         // IHDR's data

void PutBe32(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value >> 24);
  at[1] = uint8_t(value >> 16);
  at[2] = uint8_t(value >> 8);
  at[3] = uint8_t(value);
}

// Frames the size bytes of chunk data already at out[8 ...] as the chunk of
// the given type starting at out; returns the chunk's whole length.
size_t FrameChunk(uint8_t* out, const char (&type)[5], size_t size) {
  PutBe32(out, uint32_t(size));
  std::memcpy(out + 4, type, 4);
  PutBe32(out + 8 + size, libdeflate_crc32(0, out + 4, size + 4));
  return size + kChunkFrame;
}

// The rows as PNG stores them: a filter byte, then two pixels a byte, the
// left one in the high half; an odd width leaves the last low half 0.
void PackRows(const uint8_t* indices, int width, int height, uint8_t* out) {
  const size_t rowBytes = size_t(width + 1) / 2;
  for (int y = 0; y < height; y++) {
    const uint8_t* source = indices + size_t(y) * size_t(width);
    uint8_t* row = out + size_t(y) * (rowBytes + 1);
    row[0] = kFilterNone;
    const int pairs = width / 2;
    for (int i = 0; i < pairs; i++) row[1 + i] = uint8_t((source[2 * i] & 15) << 4 | (source[2 * i + 1] & 15));
    if (width % 2 != 0) row[rowBytes] = uint8_t((source[width - 1] & 15) << 4);
  }
}

// A PNG file in memory. Its buffers are not cleared first: the compressor's
// room is the size of the picture, of which a snapshot fills a quarter.
struct PngFile {
  std::unique_ptr<uint8_t[]> bytes;  // the file, or nullptr when it could not be made
  size_t size = 0;                   // its length
};

// The whole PNG file of the picture.
PngFile EncodePng(const uint8_t* indices, int width, int height, const uint32_t* palette16) {
  const size_t rawSize = (size_t(width + 1) / 2 + 1) * size_t(height);
  const auto raw = std::make_unique_for_overwrite<uint8_t[]>(rawSize);
  PackRows(indices, width, height, raw.get());

  libdeflate_compressor* compressor = libdeflate_alloc_compressor(kCompressionLevel);
  if (!compressor) return {};
  const size_t bound = libdeflate_zlib_compress_bound(compressor, rawSize);
  const size_t paletteBytes = 3 * kPaletteSize;
  PngFile file;
  file.bytes = std::make_unique_for_overwrite<uint8_t[]>(sizeof kSignature + 3 * kChunkFrame + kHeaderSize +
                                                         paletteBytes + bound + kChunkFrame);
  uint8_t* at = file.bytes.get();
  std::memcpy(at, kSignature, sizeof kSignature);
  at += sizeof kSignature;

  uint8_t* header = at + 8;
  PutBe32(header, uint32_t(width));
  PutBe32(header + 4, uint32_t(height));
  header[8] = kBitDepth;
  header[9] = kColourTypePalette;
  header[10] = 0;  // compression: deflate
  header[11] = 0;  // filter method: adaptive (every row says its filter)
  header[12] = 0;  // no interlace
  at += FrameChunk(at, "IHDR", kHeaderSize);

  for (int i = 0; i < kPaletteSize; i++) {
    at[8 + 3 * i] = uint8_t(palette16[i] >> 16);
    at[9 + 3 * i] = uint8_t(palette16[i] >> 8);
    at[10 + 3 * i] = uint8_t(palette16[i]);
  }
  at += FrameChunk(at, "PLTE", paletteBytes);

  const size_t packed = libdeflate_zlib_compress(compressor, raw.get(), rawSize, at + 8, bound);
  libdeflate_free_compressor(compressor);
  if (packed == 0) return {};
  at += FrameChunk(at, "IDAT", packed);
  at += FrameChunk(at, "IEND", 0);
  file.size = size_t(at - file.bytes.get());
  return file;
}

// Writes all of data to fd; false with errno set when it cannot.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

}  // namespace

void SnapshotWriteFailed(const std::string& path, int error) {
  std::fprintf(stderr, "dayglobe: cannot write the snapshot file %s: %s\n", path.c_str(), std::strerror(error));
  // No broken picture is left behind; a device such as /dev/full stays.
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) std::remove(path.c_str());
}

bool WritePng(const std::string& path, const uint8_t* indices, int width, int height,
              const uint32_t* palette16) {
  if (width <= 0 || height <= 0) return false;
  const PngFile png = EncodePng(indices, width, height, palette16);
  // An existing picture is written over and then cut to the new length, not
  // emptied first: emptying a file frees its blocks and makes the file system
  // flush the new ones at the close, which costs as much as the encoding.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    SnapshotWriteFailed(path, errno);
    return false;
  }
  errno = 0;
  struct stat info {};
  bool ok = png.bytes && WriteAll(fd, png.bytes.get(), png.size) && fstat(fd, &info) == 0 &&
            (!S_ISREG(info.st_mode) || info.st_size <= off_t(png.size) || ftruncate(fd, off_t(png.size)) == 0);
  int error = errno ? errno : EIO;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) SnapshotWriteFailed(path, error);
  return ok;
}
