// Bitmap fonts: the built-in and file fonts, fetched on first use, and text drawn a glyph row at a time for the whole string.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "graphics/adapter.h"
#include "graphics/graphics.h"
#include "platform/platform.h"

const FontInfo kFontTable[4] = {
    {14, "14x9.fon"},
    {9, "8x9.fon"},
    {8, "8x8.fon"},
    {6, "4x6.fon"},
};

// Memory of the file fonts, taken from the free memory when a font loads.
static uint8_t fontMemory[4][256 * 14];

int FontHeight(int fontIndex) { return kFontTable[fontIndex & 3].rows; }

void LoadFontRecords(DataFile& file, int fontIndex) {
  const int rows = kFontTable[fontIndex].rows;
  ReserveMemory(256u * rows);
  ReadRecords(file, fontMemory[fontIndex], 2 * rows);
  CloseFile(file);
  gd.fontData[fontIndex] = fontMemory[fontIndex];
}

// The adapter's character sets are looked up once; a missing font is read from its file.
static const uint8_t* FetchFont(int fontIndex) {
  if (gd.romFontsPending) {
    for (auto& f : gd.fontData) f = nullptr;
    gd.fontData[0] = kRomFont8x14;
    gd.fontData[2] = kRomFont8x8;
    gd.romFontsPending = false;
  }
  if (!gd.fontData[fontIndex]) {
    DataFile file;
    if (!OpenRecordFile(file, kFontTable[fontIndex].fileName)) RunError(2);
    LoadFontRecords(file, fontIndex);
  }
  return gd.fontData[fontIndex];
}

const uint8_t* FontGlyph(int fontIndex, uint8_t c) {
  return FetchFont(fontIndex & 3) + c * kFontTable[fontIndex & 3].rows;
}

namespace {

// The drawing state of a run of characters, put into force once: the font
// and the writes of the glyph (ink) and background (paper) pixels.
struct TextWrite {
  const uint8_t* font;
  int rows;
  bool background;
  PlaneWrite fg, bg;
};

TextWrite PrepareText() {
  TextWrite t;
  const int font = gd.fontIndex & 3;
  t.rows = kFontTable[font].rows;
  t.font = FetchFont(font);
  SetDrawMode(kKeepMode, kKeepColour);
  t.background = gd.textBackground <= 15;
  t.fg = ActiveWrite();
  t.bg = t.background ? MakePlaneWrite(gd.drawPage, gd.textBackground, gd.activeMode, gd.activeMask)
                      : t.fg;
  return t;
}

constexpr int kMaxTextLength = 255;
constexpr int kScreenColumns = 80;     // bytes of a screen row
constexpr int kWordBytes = 8;          // the run is written 8 bytes at a time
constexpr int kMaxFontRows = 14;

// Writes a run of characters, the first at (x, y), each 8 pixels right of
// the one before: the glyph pixels (ink) and background pixels (paper) of
// every character are gathered row by row for the whole run, then each
// screen byte is read and written once per plane. Cell bytes outside the
// row or the screen are dropped. Cells never overlap, so one write per
// byte is the same as one per character.

// A run inside one word of every row, wholly on the screen's columns (a
// place's time): each row's ink and background are built in a register and
// written with one read and one write per plane.
void WriteShortRun(const TextWrite& t, int16_t x, int16_t y, const uint8_t* text, int length, int low) {
  const int left = x - 8 * low;  // the run's first pixel in the word
  const int width = 8 * length;
  const uint64_t span = t.background ? (~uint64_t{0} << (64 - width)) >> left : 0;
  uint64_t ink[kMaxFontRows], paper[kMaxFontRows];
  // Ink and paper alike on every plane written: the cells are one colour,
  // whatever the glyphs.
  bool oneColour = t.background;
  for (int i = 0; i < t.fg.count; ++i)
    oneColour = oneColour && t.fg.keep[i] == t.bg.keep[i] && t.fg.flip[i] == t.bg.flip[i];
  for (int r = 0; r < t.rows; ++r) {
    uint64_t row = 0;
    if (!oneColour)
      for (int i = 0; i < length; ++i) row |= uint64_t{t.font[text[i] * t.rows + r]} << (56 - left - 8 * i);
    ink[r] = row;
    paper[r] = span & ~row;
  }
  const int firstRow = std::max(0, -static_cast<int>(y));
  const int lastRow = std::min(t.rows - 1, gd.maxY - y);
  for (int i = 0; i < t.fg.count; ++i) {
    uint8_t* plane = gd.planes[t.fg.page][t.fg.plane[i]] + low;
    const uint64_t inkKeep = t.fg.keep[i] * kEveryByte, inkFlip = t.fg.flip[i] * kEveryByte;
    const uint64_t paperKeep = t.bg.keep[i] * kEveryByte, paperFlip = t.bg.flip[i] * kEveryByte;
    for (int r = firstRow; r <= lastRow; ++r) {
      uint8_t* bytes = plane + gd.rowOffset[y + r];
      const uint64_t b = LoadPixelOrder(bytes), n = ink[r], q = paper[r];
      StorePixelOrder(bytes, (b & ~(n | q)) | (((b & inkKeep) ^ inkFlip) & n) | (((b & paperKeep) ^ paperFlip) & q));
    }
  }
}

void WriteGlyphs(const TextWrite& t, int16_t x, int16_t y, const uint8_t* text, int length) {
  const int lastColumn = gd.maxX / 8;
  // The columns the run writes, which start clear.
  int low = kScreenColumns, high = -1;
  int16_t pen = x;
  for (int i = 0; i < length; ++i, pen = static_cast<int16_t>(pen + 8)) {
    const int column = pen >> 3;  // floor, also left of the screen
    const int lastByte = (pen & 7) ? column + 1 : column;
    if (lastByte < 0 || column > lastColumn) continue;
    low = std::min(low, std::max(column, 0));
    high = std::max(high, std::min(lastByte, lastColumn));
  }
  if (low > high) return;
  if (x >= 0 && x + 8 * length - 1 <= gd.maxX && x + 8 * length - 1 < 8 * (low + kWordBytes)) {
    WriteShortRun(t, x, y, text, length, low);
    return;
  }
  // Whole words from column low; bytes past high stay clear, so a word
  // writes them back unchanged (the planes have room beyond the last row).
  const int words = (high - low + kWordBytes) / kWordBytes;
  uint8_t ink[kMaxFontRows][kScreenColumns + kWordBytes], paper[kMaxFontRows][kScreenColumns + kWordBytes];
  for (int r = 0; r < t.rows; ++r) {
    std::memset(&ink[r][low], 0, size_t(words) * kWordBytes);
    std::memset(&paper[r][low], 0, size_t(words) * kWordBytes);
  }
  pen = x;
  for (int i = 0; i < length; ++i, pen = static_cast<int16_t>(pen + 8)) {
    const int column = pen >> 3;
    const uint8_t* glyph = t.font + text[i] * t.rows;
    const int s = pen & 7;
    const uint16_t cellMask = static_cast<uint16_t>(0xFF00 >> s);
    const uint16_t paperMask = t.background ? cellMask : 0;
    const bool firstInside = column >= 0 && column <= lastColumn;
    const bool secondInside = s != 0 && column + 1 >= 0 && column + 1 <= lastColumn;
    for (int r = 0; r < t.rows; ++r) {
      const uint16_t p = static_cast<uint16_t>(glyph[r] << (8 - s));
      const uint16_t q = static_cast<uint16_t>(~p & paperMask);
      if (firstInside) {
        ink[r][column] |= static_cast<uint8_t>(p >> 8);
        paper[r][column] |= static_cast<uint8_t>(q >> 8);
      }
      if (secondInside) {
        ink[r][column + 1] |= static_cast<uint8_t>(p);
        paper[r][column + 1] |= static_cast<uint8_t>(q);
      }
    }
  }
  const int firstRow = std::max(0, -static_cast<int>(y));
  const int lastRow = std::min(t.rows - 1, gd.maxY - y);
  // Foreground and background share the planes of the mask in force.
  for (int i = 0; i < t.fg.count; ++i) {
    uint8_t* plane = gd.planes[t.fg.page][t.fg.plane[i]];
    const uint64_t inkKeep = t.fg.keep[i] * kEveryByte, inkFlip = t.fg.flip[i] * kEveryByte;
    const uint64_t paperKeep = t.bg.keep[i] * kEveryByte, paperFlip = t.bg.flip[i] * kEveryByte;
    for (int r = firstRow; r <= lastRow; ++r) {
      uint8_t* row = plane + gd.rowOffset[y + r] + low;
      for (int w = 0; w < words; ++w) {
        uint64_t b, n, q;
        std::memcpy(&b, row + w * kWordBytes, kWordBytes);
        std::memcpy(&n, &ink[r][low + w * kWordBytes], kWordBytes);
        std::memcpy(&q, &paper[r][low + w * kWordBytes], kWordBytes);
        b = (b & ~(n | q)) | (((b & inkKeep) ^ inkFlip) & n) | (((b & paperKeep) ^ paperFlip) & q);
        std::memcpy(row + w * kWordBytes, &b, kWordBytes);
      }
    }
  }
}

}  // namespace

// Each character would put the same state into force again: it is done
// once for the whole string.
void DrawText(int16_t x, int16_t y, const char* text, int length) {
  gd.activeMask = gd.planeMask & 15;
  if (length > kMaxTextLength) length = kMaxTextLength;
  if (length <= 0) return;
  LogGraphicsText(x, y, gd.drawColour, std::string_view(text, length));
  WriteGlyphs(PrepareText(), x, y, reinterpret_cast<const uint8_t*>(text), length);
}

void DrawText(int16_t x, int16_t y, const std::string& text) {
  DrawText(x, y, text.data(), static_cast<int>(text.size()));
}
