// PNG writing: a picture of palette indices as a 4-bit indexed PNG (libpng).
#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/backend.h"

namespace {

// zlib's fastest level: a snapshot is written in a fraction of the time of
// the default level and stays small (the pictures are flat areas of colour).
constexpr int kCompressionLevel = 1;

// libpng's errors end the write quietly; the caller says what failed.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// The libpng calls; libpng reports errors by longjmp to here, so this
// function holds no C++ objects of its own.
bool WriteImage(png_structp png, png_infop info, FILE* out, const uint8_t* indices, int width,
                int height, const uint32_t* palette16, png_byte* row) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, out);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[16];
  for (int i = 0; i < 16; i++)
    colours[i] = png_color{png_byte(palette16[i] >> 16), png_byte(palette16[i] >> 8),
                           png_byte(palette16[i])};
  png_set_PLTE(png, info, colours, 16);
  png_set_compression_level(png, kCompressionLevel);
  png_write_info(png, info);
  for (int y = 0; y < height; y++) {
    const uint8_t* source = indices + size_t(y) * size_t(width);
    for (int x = 0; x < width; x += 2)
      row[x / 2] = png_byte((source[x] & 15) << 4 | (x + 1 < width ? source[x + 1] & 15 : 0));
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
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
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    SnapshotWriteFailed(path, errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  png_infop pngInfo = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row(size_t(width + 1) / 2);
  errno = 0;
  bool ok = png && pngInfo && WriteImage(png, pngInfo, out, indices, width, height, palette16, row.data());
  png_destroy_write_struct(png ? &png : nullptr, pngInfo ? &pngInfo : nullptr);
  if (std::fflush(out) != 0 || std::ferror(out)) ok = false;
  const int error = errno ? errno : EIO;
  if (std::fclose(out) != 0) ok = false;
  if (!ok) SnapshotWriteFailed(path, error);
  return ok;
}
