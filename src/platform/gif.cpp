// GIF writing: an animated, looping GIF of 16-colour pictures (giflib),
// written a frame at a time into an output file that takes the target's
// place when the GIF is complete; after the first frame each frame holds only
// the rectangle that changed, with its unchanged pixels transparent.
#include <gif_lib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/backend.h"

namespace {

constexpr int kGifColourBits = 4;          // 16 colours
constexpr int kGifMostColours = 256;
constexpr int kGifTrueColourBits = 8;      // a colour map of up to 256 entries
constexpr size_t kWordPixels = 8;          // pixels compared at once (a 64-bit word of indices)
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

// The part of a frame to store: a rectangle and the colour index that
// stands for the pixels in it that did not change (NO_TRANSPARENT_COLOR:
// every colour occurs among the changed pixels, so all are stored).
struct ChangedArea {
  int left, top, width, height;
  int transparent;
};

// The bounding rectangle of the pixels of now that differ from before (both
// width x height indices), and an index no changed pixel in it has. With no
// change, one transparent pixel keeps the frame's place in the animation.
// Rows are compared eight pixels at a time.
ChangedArea FindChangedArea(const uint8_t* before, const uint8_t* now, int width, int height) {
  const size_t stride = size_t(width);
  int top = height, bottom = -1, left = width, right = -1;
  uint32_t used = 0;  // bit c: a changed pixel has colour c
  for (int y = 0; y < height; y++) {
    const uint8_t* a = before + size_t(y) * stride;
    const uint8_t* b = now + size_t(y) * stride;
    if (std::memcmp(a, b, stride) == 0) continue;
    top = std::min(top, y);
    bottom = y;
    size_t x = 0;
    for (; x + kWordPixels <= stride; x += kWordPixels) {
      uint64_t wordA, wordB;
      std::memcpy(&wordA, a + x, sizeof wordA);
      std::memcpy(&wordB, b + x, sizeof wordB);
      uint64_t differ = wordA ^ wordB;
      if (differ == 0) continue;
      // Byte i of the word is pixel x + i (little-endian words).
      left = std::min(left, int(x) + std::countr_zero(differ) / 8);
      right = std::max(right, int(x) + 7 - std::countl_zero(differ) / 8);
      while (differ != 0) {
        const int byte = std::countr_zero(differ) / 8;
        used |= 1u << (b[x + size_t(byte)] & 15);
        differ &= ~(uint64_t(0xFF) << (8 * byte));
      }
    }
    for (; x < stride; x++) {
      if (a[x] == b[x]) continue;
      left = std::min(left, int(x));
      right = std::max(right, int(x));
      used |= 1u << (b[x] & 15);
    }
  }
  if (bottom < 0) return ChangedArea{0, 0, 1, 1, now[0] & 15};
  int transparent = NO_TRANSPARENT_COLOR;
  for (int c = 0; c < (1 << kGifColourBits) && transparent == NO_TRANSPARENT_COLOR; c++)
    if (!(used & (1u << c))) transparent = c;
  return ChangedArea{left, top, right - left + 1, bottom - top + 1, transparent};
}

// One row of a frame: the pixels of now, those equal to before as clear.
// Eight pixels at a time: with indices below 16, adding 0x7F to each byte of
// their difference sets its top bit exactly where the pixel changed.
void MarkUnchanged(const uint8_t* before, const uint8_t* now, size_t count, GifPixelType clear, GifPixelType* out) {
  constexpr uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0Full, kTopBits = 0x8080808080808080ull;
  constexpr uint64_t kBelowTop = 0x7F7F7F7F7F7F7F7Full, kOnes = 0x0101010101010101ull;
  const uint64_t clearWord = clear * kOnes;
  size_t x = 0;
  for (; x + kWordPixels <= count; x += kWordPixels) {
    uint64_t a, b;
    std::memcpy(&a, before + x, sizeof a);
    std::memcpy(&b, now + x, sizeof b);
    a &= kLowNibbles;
    b &= kLowNibbles;
    const uint64_t changed = ((((a ^ b) + kBelowTop) & kTopBits) >> 7) * 0xFF;
    const uint64_t word = (b & changed) | (clearWord & ~changed);
    std::memcpy(out + x, &word, sizeof word);
  }
  for (; x < count; x++) out[x] = (now[x] & 15) == (before[x] & 15) ? clear : GifPixelType(now[x] & 15);
}

// giflib's output: appended to the writer's output file.
int WriteBytes(GifFileType* gif, const GifByteType* data, int size) {
  auto* writer = static_cast<GifWriter*>(gif->UserData);
  return WriteOutputFile(writer->file, data, size_t(size)) ? size : 0;
}

// Opens the file and writes the header and the loop extension: with
// palette16 a global colour map of those 16 colours, without it none (each
// frame then brings the palette of its own colours). Null when it cannot be
// written (with the errno value in *error when error is given).
GifWriter* StartGif(const std::string& path, int width, int height, const uint32_t* palette16, int* error) {
  auto* writer = new GifWriter{};
  writer->width = width;
  writer->height = height;
  if (palette16) std::memcpy(writer->palette, palette16, sizeof writer->palette);
  int gifError = 0;
  GifFileType* gif = nullptr;
  if (OpenOutputFile(writer->file, path)) gif = EGifOpen(writer, WriteBytes, &gifError);
  if (!gif) {
    if (error) *error = GifWriteError(writer);
    delete writer;
    return nullptr;
  }
  writer->gif = gif;
  ColorMapObject* map = palette16 ? MakeColourMap(palette16) : nullptr;
  const int colourBits = palette16 ? kGifColourBits : kGifTrueColourBits;
  EGifSetGifVersion(gif, true);
  const bool ok = (map || !palette16) && EGifPutScreenDesc(gif, width, height, colourBits, 0, map) == GIF_OK &&
                  EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
                  EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
                  EGifPutExtensionBlock(gif, sizeof kLoopForever, kLoopForever) == GIF_OK &&
                  EGifPutExtensionTrailer(gif) == GIF_OK;
  GifFreeMapObject(map);
  if (!ok) {
    if (error) *error = GifWriteError(writer);
    AbortGif(writer);
    return nullptr;
  }
  return writer;
}

// Writes a frame's graphic control extension: shown 1/10 s, with disposal
// and transparent (a colour index or NO_TRANSPARENT_COLOR); false on a write failure.
bool PutFrameControl(GifFileType* gif, int disposal, int transparent) {
  GraphicsControlBlock control{disposal, false, kFrameDelayCentiseconds, transparent};
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&control, extension);
  return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
}

}  // namespace

int GifWriteError(const GifWriter* writer) { return writer->file.error ? writer->file.error : EIO; }

GifWriter* OpenGif(const std::string& path, int width, int height, const uint32_t* palette16, int* error) {
  return StartGif(path, width, height, palette16, error);
}

GifWriter* OpenGif(const std::string& path, int width, int height, const uint32_t* palette16) {
  return OpenGif(path, width, height, palette16, nullptr);
}

bool AddGifFrame(GifWriter* writer, const uint8_t* indices, const uint32_t* palette16) {
  GifFileType* gif = static_cast<GifFileType*>(writer->gif);
  const int width = writer->width;
  const size_t pixels = size_t(width) * size_t(writer->height);
  // Only what changed since the last frame, where the colours stayed.
  ChangedArea area{0, 0, width, writer->height, NO_TRANSPARENT_COLOR};
  const bool sameColours =
      writer->haveShown && std::memcmp(writer->shownPalette, palette16, sizeof writer->shownPalette) == 0;
  if (sameColours) area = FindChangedArea(writer->shown.data(), indices, width, writer->height);

  if (!PutFrameControl(gif, DISPOSE_DO_NOT, area.transparent)) return false;
  // A frame whose palette differs from the first one carries its own.
  ColorMapObject* local = nullptr;
  if (std::memcmp(writer->palette, palette16, sizeof writer->palette) != 0) local = MakeColourMap(palette16);
  bool ok = EGifPutImageDesc(gif, area.left, area.top, area.width, area.height, false, local) == GIF_OK;
  GifFreeMapObject(local);
  writer->row.resize(size_t(width));
  GifPixelType* row = writer->row.data();
  for (int y = area.top; ok && y < area.top + area.height; y++) {
    const uint8_t* source = indices + size_t(y) * size_t(width) + size_t(area.left);
    const uint8_t* before = writer->shown.data() + size_t(y) * size_t(width) + size_t(area.left);
    if (area.transparent == NO_TRANSPARENT_COLOR) {
      for (int x = 0; x < area.width; x++) row[x] = GifPixelType(source[x] & 15);
    } else {
      MarkUnchanged(before, source, size_t(area.width), GifPixelType(area.transparent), row);
    }
    ok = EGifPutLine(gif, row, area.width) == GIF_OK;
  }
  writer->shown.assign(indices, indices + pixels);
  std::memcpy(writer->shownPalette, palette16, sizeof writer->shownPalette);
  writer->haveShown = true;
  return ok;
}

bool CloseGif(GifWriter* writer, int* error) {
  if (!writer) return false;
  int gifError = 0;
  const bool ok = EGifCloseFile(static_cast<GifFileType*>(writer->gif), &gifError) == GIF_OK &&
                  CommitOutputFile(writer->file);
  if (!ok && error) *error = GifWriteError(writer);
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

namespace {

constexpr size_t kColourSlots = 1024;  // the exact palette's hash table (4 x its most colours)

// The picture's own colours when it has at most 256: palette and indices;
// false when it has more.
bool ExactPalette(const uint32_t* pixels, size_t count, GifColorType* palette, int& colours,
                  std::vector<GifByteType>& indices) {
  uint32_t key[kColourSlots];
  int16_t slot[kColourSlots];
  std::fill(slot, slot + kColourSlots, int16_t(-1));
  colours = 0;
  uint32_t last = 0xFFFFFFFFu;
  GifByteType lastIndex = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t c = pixels[i] & 0xFFFFFFu;
    if (c == last) {
      indices[i] = lastIndex;
      continue;
    }
    size_t h = (c * 2654435761u) >> 22;  // the top 10 bits
    while (slot[h] >= 0 && key[h] != c) h = (h + 1) % kColourSlots;
    if (slot[h] < 0) {
      if (colours == kGifMostColours) return false;
      key[h] = c;
      slot[h] = int16_t(colours);
      palette[colours] = GifColorType{GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
      ++colours;
    }
    last = c;
    lastIndex = GifByteType(slot[h]);
    indices[i] = lastIndex;
  }
  return true;
}

}  // namespace

GifWriter* OpenRgbGif(const std::string& path, int width, int height, int* error) {
  return StartGif(path, width, height, nullptr, error);
}

bool AddRgbGifFrame(GifWriter* writer, const uint32_t* pixels) {
  GifFileType* gif = static_cast<GifFileType*>(writer->gif);
  const size_t count = size_t(writer->width) * size_t(writer->height);
  std::vector<GifByteType> indices(count);
  GifColorType palette[kGifMostColours] = {};
  int colours = 0;
  if (!ExactPalette(pixels, count, palette, colours, indices)) {
    // More than 256 colours: giflib's median cut picks 256 of them.
    std::vector<GifByteType> red(count), green(count), blue(count);
    for (size_t i = 0; i < count; ++i) {
      red[i] = GifByteType(pixels[i] >> 16);
      green[i] = GifByteType(pixels[i] >> 8);
      blue[i] = GifByteType(pixels[i]);
    }
    colours = kGifMostColours;
    if (GifQuantizeBuffer(unsigned(writer->width), unsigned(writer->height), &colours, red.data(), green.data(),
                          blue.data(), indices.data(), palette) != GIF_OK)
      return false;
  }
  ColorMapObject* map = GifMakeMapObject(1 << kGifTrueColourBits, palette);
  if (!map) return false;
  bool ok = PutFrameControl(gif, DISPOSAL_UNSPECIFIED, NO_TRANSPARENT_COLOR) &&
            EGifPutImageDesc(gif, 0, 0, writer->width, writer->height, false, map) == GIF_OK;
  GifFreeMapObject(map);
  for (int y = 0; ok && y < writer->height; y++)
    ok = EGifPutLine(gif, indices.data() + size_t(y) * size_t(writer->width), writer->width) == GIF_OK;
  return ok;
}
