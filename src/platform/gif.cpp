// GIF writing: an animated, looping GIF of 16-colour pictures (giflib),
// written a frame at a time so a long time-lapse needs one picture of memory,
// into an output file that takes the target's place when the GIF is complete.
#include <gif_lib.h>

#include <cerrno>
#include <cstring>

#include "platform/backend.h"

namespace {

constexpr int kGifColourBits = 4;          // 16 colours
constexpr int kFrameDelayCentiseconds = 10;  // 10 frames a second
constexpr unsigned char kLoopForever[] = {1, 0, 0};  // NETSCAPE2.0 sub-block: loop, count 0

// A giflib colour map of the 16 colours (0xRRGGBB).
ColorMapObject* MakeColourMap(const uint32_t* palette16) {
  GifColorType colours[16];
  for (int i = 0; i < 16; i++)
    colours[i] = GifColorType{GifByteType(palette16[i] >> 16), GifByteType(palette16[i] >> 8),
                              GifByteType(palette16[i])};
  return GifMakeMapObject(1 << kGifColourBits, colours);
}

// giflib's output: appended to the writer's output file.
int WriteBytes(GifFileType* gif, const GifByteType* data, int size) {
  auto* writer = static_cast<GifWriter*>(gif->UserData);
  return WriteOutputFile(writer->file, data, size_t(size)) ? size : 0;
}

// The errno of a failed write, for the report.
int WriterError(const GifWriter* writer) { return writer->file.error ? writer->file.error : EIO; }

}  // namespace

GifWriter* OpenGif(const std::string& path, int width, int height, const uint32_t* palette16, int* error) {
  auto* writer = new GifWriter{};
  writer->width = width;
  writer->height = height;
  std::memcpy(writer->palette, palette16, sizeof writer->palette);
  int gifError = 0;
  GifFileType* gif = nullptr;
  if (OpenOutputFile(writer->file, path)) gif = EGifOpen(writer, WriteBytes, &gifError);
  if (!gif) {
    if (error) *error = WriterError(writer);
    delete writer;
    return nullptr;
  }
  writer->gif = gif;
  ColorMapObject* map = MakeColourMap(palette16);
  EGifSetGifVersion(gif, true);
  bool ok = map && EGifPutScreenDesc(gif, width, height, kGifColourBits, 0, map) == GIF_OK &&
            EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
            EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
            EGifPutExtensionBlock(gif, sizeof kLoopForever, kLoopForever) == GIF_OK &&
            EGifPutExtensionTrailer(gif) == GIF_OK;
  GifFreeMapObject(map);
  if (!ok) {
    if (error) *error = WriterError(writer);
    AbortGif(writer);
    return nullptr;
  }
  return writer;
}

GifWriter* OpenGif(const std::string& path, int width, int height, const uint32_t* palette16) {
  return OpenGif(path, width, height, palette16, nullptr);
}

bool AddGifFrame(GifWriter* writer, const uint8_t* indices, const uint32_t* palette16) {
  GifFileType* gif = static_cast<GifFileType*>(writer->gif);
  GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, kFrameDelayCentiseconds, NO_TRANSPARENT_COLOR};
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) != GIF_OK) return false;
  // A frame whose palette differs from the first one carries its own.
  ColorMapObject* local = nullptr;
  if (std::memcmp(writer->palette, palette16, sizeof writer->palette) != 0) local = MakeColourMap(palette16);
  bool ok = EGifPutImageDesc(gif, 0, 0, writer->width, writer->height, false, local) == GIF_OK;
  GifFreeMapObject(local);
  std::vector<GifPixelType> row(size_t(writer->width));
  for (int y = 0; ok && y < writer->height; y++) {
    const uint8_t* source = indices + size_t(y) * size_t(writer->width);
    for (int x = 0; x < writer->width; x++) row[size_t(x)] = GifPixelType(source[x] & 15);
    ok = EGifPutLine(gif, row.data(), writer->width) == GIF_OK;
  }
  return ok;
}

bool CloseGif(GifWriter* writer, int* error) {
  if (!writer) return false;
  int gifError = 0;
  const bool ok = EGifCloseFile(static_cast<GifFileType*>(writer->gif), &gifError) == GIF_OK &&
                  CommitOutputFile(writer->file);
  if (!ok && error) *error = WriterError(writer);
  delete writer;
  return ok;
}

bool CloseGif(GifWriter* writer) { return CloseGif(writer, nullptr); }

void AbortGif(GifWriter* writer) {
  if (!writer) return;
  int gifError = 0;
  AbortOutputFile(writer->file);
  EGifCloseFile(static_cast<GifFileType*>(writer->gif), &gifError);
  delete writer;
}
