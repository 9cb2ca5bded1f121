// PNG writing: a picture of palette indices as a 4-bit indexed PNG (libpng).
// The file is built in memory and written whole (WriteWholeFile); the
// encoder's memory is kept from one picture to the next.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/bands.h"

namespace {

// zlib's fastest level with its usual matching: measured on a day of
// pictures (bench/driver_bench.cpp, BM_PngSeriesFrame) it makes files 20 %
// smaller than run-length matches only (Z_RLE) for 0.17 ms more a picture
// (1.03 against 0.86 ms), and a fraction of the time of the default level.
constexpr int kCompressionLevel = 1;
constexpr int kCompressionStrategy = Z_DEFAULT_STRATEGY;
constexpr int kBitDepth = 4;     // two pixels a byte
constexpr int kPaletteSize = 16;
constexpr size_t kFileRoom = 64 * 1024;  // a snapshot's file is 25-35 KB; a larger one grows the buffer

constexpr int kKeptBlocks = 16;           // blocks of working memory kept between pictures
constexpr size_t kBlockHeader = alignof(std::max_align_t);  // room before a block for its size

// libpng's and zlib's working memory and the file being made, kept from one
// picture to the next: a series of pictures asks for the same blocks every
// time, and memory given back to the system is faulted in again at the next.
struct PngMemory {
  void* kept[kKeptBlocks] = {};  // blocks given back by the last picture (each with its size before it)
  int keptCount = 0;             // how many
  std::vector<uint8_t> file;     // the PNG file being made
  std::vector<png_byte> row;     // one packed row
};

PngMemory memory;

// libpng's allocator: a kept block of the size asked for, else a new one.
png_voidp TakeBlock(png_structp, png_alloc_size_t size) {
  for (int i = 0; i < memory.keptCount; i++) {
    auto* header = static_cast<size_t*>(memory.kept[i]);
    if (*header != size) continue;
    memory.kept[i] = memory.kept[--memory.keptCount];
    return reinterpret_cast<uint8_t*>(header) + kBlockHeader;
  }
  auto* header = static_cast<size_t*>(std::malloc(size + kBlockHeader));
  if (!header) return nullptr;
  *header = size;
  return reinterpret_cast<uint8_t*>(header) + kBlockHeader;
}

// libpng's release: the block is kept for the next picture while there is room.
void KeepBlock(png_structp, png_voidp block) {
  if (!block) return;
  void* header = static_cast<uint8_t*>(block) - kBlockHeader;
  if (memory.keptCount < kKeptBlocks) memory.kept[memory.keptCount++] = header;
  else std::free(header);
}

// libpng's errors end the write quietly; the caller says what failed.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// libpng's output, appended to the file in memory.
void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* file = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  file->insert(file->end(), data, data + size);
}
void NoFlush(png_structp) {}

// The libpng calls; libpng reports errors by longjmp to here, so this
// function holds no C++ objects of its own.
bool EncodeImage(png_structp png, png_infop info, std::vector<uint8_t>* file, const uint8_t* indices,
                 int width, int height, const uint32_t* palette16, png_byte* row) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, file, AppendBytes, NoFlush);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), kBitDepth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[kPaletteSize];
  for (int i = 0; i < kPaletteSize; i++)
    colours[i] = png_color{png_byte(palette16[i] >> 16), png_byte(palette16[i] >> 8),
                           png_byte(palette16[i])};
  png_set_PLTE(png, info, colours, kPaletteSize);
  png_set_compression_level(png, kCompressionLevel);
  png_set_compression_strategy(png, kCompressionStrategy);
  png_set_compression_buffer_size(png, kFileRoom);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);  // rows are stored as they are
  png_write_info(png, info);
  const int pairs = width / 2;
  for (int y = 0; y < height; y++) {
    // Two pixels a byte, the left one in the high half; an odd width leaves
    // the last low half 0.
    const uint8_t* source = indices + size_t(y) * size_t(width);
    for (int i = 0; i < pairs; i++) row[i] = png_byte((source[2 * i] & 15) << 4 | (source[2 * i + 1] & 15));
    if (width % 2 != 0) row[pairs] = png_byte((source[width - 1] & 15) << 4);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  return true;
}

// [SECTION] Truecolour pictures, encoded in bands in parallel
//
// A truecolour picture is tens of megabytes of rows, and deflating them is
// most of the time a picture at a size takes. The rows are cut into bands
// deflated each on a thread of its own as raw deflate data; every band but
// the last ends on a byte boundary (a sync flush) and no band ends the
// stream, so laid one after the other behind the zlib header they are one
// standard zlib stream (as pigz makes them), its Adler-32 combined from the
// bands'. libpng writes the signature, the header and the chunks around it.

// zlib's fastest level with its usual matching. The anti-aliased pictures
// are runs of one colour with soft edges, which the Sub filter turns into
// runs of zeros; measured on the world map with places at 1920x1080 and
// 3840x2160, the usual matching deflates as fast as run-length matches
// only (Z_RLE) and makes files 10-15 % smaller (614,555 against 719,494
// bytes at 1920x1080).
constexpr int kRgbLevel = 1;
constexpr int kRgbStrategy = Z_DEFAULT_STRATEGY;
constexpr int kRawDeflate = -15;  // window bits: 32 KB window, no zlib header or trailer
constexpr int kMemLevel = 8;
constexpr int kBytesPerPixel = 3;
constexpr png_byte kFilterSub = 1;         // the filter type byte that starts each row
constexpr size_t kFlushRoom = 16;         // past deflateBound: the sync flush's empty block
constexpr size_t kRowBatchBytes = 64 * 1024;  // filtered rows handed to zlib at once
// The zlib stream's header for a 32 KB window at the fastest level (RFC 1950).
constexpr png_byte kZlibHeader[2] = {0x78, 0x01};

// One band's deflated rows.
struct RgbBand {
  uint8_t* data = nullptr;          // raw deflate data, ending on a byte boundary: its part of the
                                    // picture's room (the worst case, untouched, so not in memory,
                                    // past what is used)
  size_t room = 0;                  // bytes there
  size_t size = 0;                  // bytes of it used
  uLong adler = 1;            // Adler-32 of the band's filtered rows
  uLong length = 0;           // bytes of filtered rows
  bool ok = false;            // deflated whole
};

// A thread's deflate state and filtered rows, kept from band to band: a
// picture's bands would otherwise each take (and fault in) new memory.
struct BandDeflater {
  z_stream z{};
  bool ready = false;           // z is initialised
  std::vector<png_byte> batch;  // filtered rows handed to zlib at once
  ~BandDeflater() {
    if (ready) deflateEnd(&z);
  }
};

// Deflates rows [first, end) of the picture, filtered with Sub, into band
// (its room given); the last band ends the deflate stream.
void DeflateBand(const uint32_t* pixels, int width, int first, int end, bool last, RgbBand& band) {
  const size_t rowBytes = 1 + size_t(width) * kBytesPerPixel;
  const int rowsPerBatch = int(std::max<size_t>(1, kRowBatchBytes / rowBytes));
  thread_local BandDeflater deflater;
  std::vector<png_byte>& batch = deflater.batch;
  if (batch.size() < rowBytes * size_t(rowsPerBatch)) batch.resize(rowBytes * size_t(rowsPerBatch));
  z_stream& z = deflater.z;
  if (!deflater.ready) {
    if (deflateInit2(&z, kRgbLevel, Z_DEFLATED, kRawDeflate, kMemLevel, kRgbStrategy) != Z_OK) return;
    deflater.ready = true;
  } else if (deflateReset(&z) != Z_OK) {
    return;
  }
  band.length = uLong(rowBytes) * uLong(end - first);
  z.next_out = band.data;
  z.avail_out = uInt(band.room);
  bool ok = true;
  for (int y = first; y < end && ok; y += rowsPerBatch) {
    const int rows = std::min(rowsPerBatch, end - y);
    for (int r = 0; r < rows; ++r) {
      const uint32_t* source = pixels + size_t(y + r) * size_t(width);
      png_byte* row = batch.data() + size_t(r) * rowBytes;
      row[0] = kFilterSub;
      uint32_t left = 0;  // the pixel before, 0 before the first
      for (int x = 0; x < width; ++x) {
        const uint32_t p = source[x];
        row[1 + 3 * x] = png_byte((p >> 16) - (left >> 16));
        row[2 + 3 * x] = png_byte((p >> 8) - (left >> 8));
        row[3 + 3 * x] = png_byte(p - left);
        left = p;
      }
    }
    const uInt bytes = uInt(size_t(rows) * rowBytes);
    band.adler = adler32(band.adler, batch.data(), bytes);
    z.next_in = batch.data();
    z.avail_in = bytes;
    const bool final = last && y + rows >= end;
    const int result = deflate(&z, final ? Z_FINISH : y + rows >= end ? Z_SYNC_FLUSH : Z_NO_FLUSH);
    ok = z.avail_in == 0 && (final ? result == Z_STREAM_END : result == Z_OK);
  }
  if (first == end && last) ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
  band.size = band.room - z.avail_out;
  band.ok = ok;
}

// The libpng calls around the deflated bands; libpng reports errors by
// longjmp to here, so this function holds no C++ objects of its own.
bool FrameRgbImage(png_structp png, png_infop info, std::vector<uint8_t>* file, int width, int height,
                   const RgbBand* bands, int count, const png_byte* trailer) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, file, AppendBytes, NoFlush);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  size_t length = sizeof kZlibHeader + 4;
  for (int b = 0; b < count; ++b) length += bands[b].size;
  static const png_byte kIdat[5] = "IDAT", kIend[5] = "IEND";
  png_write_chunk_start(png, kIdat, png_uint_32(length));
  png_write_chunk_data(png, kZlibHeader, sizeof kZlibHeader);
  for (int b = 0; b < count; ++b) png_write_chunk_data(png, bands[b].data, bands[b].size);
  png_write_chunk_data(png, trailer, 4);
  png_write_chunk_end(png);
  png_write_chunk(png, kIend, nullptr, 0);
  return true;
}

// A truecolour picture's rows deflated in bands.
struct RgbBands {
  const uint32_t* pixels = nullptr;  // the picture
  int width = 0, height = 0;
  int count = 0;                     // its bands (BandCount)
  std::vector<RgbBand> bands;        // each band's deflated rows, once deflated
  std::unique_ptr<uint8_t[]> room;   // every band's room, one after another: one mapping, not one a band
};

// A picture's bands deflated while it was painted, for the write that follows.
RgbBands early;

void StartBands(RgbBands& set, const uint32_t* pixels, int width, int height) {
  set.pixels = pixels;
  set.width = width;
  set.height = height;
  set.count = BandCount(height);
  set.bands.clear();
  set.bands.resize(size_t(set.count));
  // Room for the worst case of each band (zlib's bound for any setting).
  const size_t rowBytes = 1 + size_t(width) * kBytesPerPixel;
  size_t total = 0;
  for (int b = 0; b < set.count; ++b) {
    RgbBand& band = set.bands[size_t(b)];
    const int rows = BandFirstRow(b + 1, set.count, height) - BandFirstRow(b, set.count, height);
    band.room = deflateBound(Z_NULL, uLong(rowBytes * size_t(rows))) + kFlushRoom;
    total += band.room;
  }
  set.room.reset(new uint8_t[total]);
  uint8_t* next = set.room.get();
  for (RgbBand& band : set.bands) {
    band.data = next;
    next += band.room;
  }
}

void DeflateBandOf(RgbBands& set, int b) {
  DeflateBand(set.pixels, set.width, BandFirstRow(b, set.count, set.height),
              BandFirstRow(b + 1, set.count, set.height), b == set.count - 1, set.bands[size_t(b)]);
}

// The PNG file of the deflated bands; false when a band did not deflate.
bool FrameRgbBands(const RgbBands& set, std::vector<uint8_t>* file) {
  uLong adler = adler32(0, nullptr, 0);
  for (const RgbBand& band : set.bands) {
    if (!band.ok) return false;
    adler = adler32_combine(adler, band.adler, z_off_t(band.length));
  }
  const png_byte trailer[4] = {png_byte(adler >> 24), png_byte(adler >> 16), png_byte(adler >> 8), png_byte(adler)};
  size_t length = kFileRoom;
  for (const RgbBand& band : set.bands) length += band.size;
  file->reserve(length);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool ok =
      png && info && FrameRgbImage(png, info, file, set.width, set.height, set.bands.data(), set.count, trailer);
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  return ok;
}

// The picture's PNG file: from the bands deflated while it was painted when
// they are of these pixels (taken once), else deflated now.
bool EncodeRgbPng(const uint32_t* pixels, int width, int height, std::vector<uint8_t>* file) {
  if (early.pixels == pixels && early.width == width && early.height == height) {
    const bool ok = FrameRgbBands(early, file);
    early = RgbBands{};
    return ok;
  }
  RgbBands set;
  StartBands(set, pixels, width, height);
  RunBands(set.count, [&](int b) { DeflateBandOf(set, b); });
  return FrameRgbBands(set, file);
}

// The whole PNG file of the picture; false when libpng could not make it.
bool EncodePng(const uint8_t* indices, int width, int height, const uint32_t* palette16,
               std::vector<uint8_t>* file) {
  file->clear();
  file->reserve(kFileRoom);
  png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning, nullptr,
                                              TakeBlock, KeepBlock);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  memory.row.resize(size_t(width + 1) / 2);
  const bool ok = png && info && EncodeImage(png, info, file, indices, width, height, palette16, memory.row.data());
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  return ok;
}

}  // namespace

void SnapshotWriteFailed(const std::string& path, int error) {
  std::fprintf(stderr, "dayglobe: cannot write the snapshot file %s: %s\n", path.c_str(), std::strerror(error));
}

bool WritePng(const std::string& path, const uint8_t* indices, int width, int height,
              const uint32_t* palette16) {
  if (width <= 0 || height <= 0) return false;
  std::vector<uint8_t>& png = memory.file;
  int error = EIO;
  const bool ok = EncodePng(indices, width, height, palette16, &png) && WriteWholeFile(path, png.data(), png.size(), error);
  if (!ok) SnapshotWriteFailed(path, error);
  return ok;
}

void StartEarlyRgbPng(const uint32_t* pixels, int width, int height) { StartBands(early, pixels, width, height); }

void DeflateEarlyRgbBand(int band) { DeflateBandOf(early, band); }

void DropEarlyRgbPng() { early = RgbBands{}; }

bool WriteRgbPng(const std::string& path, const uint32_t* pixels, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  std::vector<uint8_t> png;
  int error = EIO;
  const bool ok = EncodeRgbPng(pixels, width, height, &png) && WriteWholeFile(path, png.data(), png.size(), error);
  if (!ok) SnapshotWriteFailed(path, error);
  return ok;
}
