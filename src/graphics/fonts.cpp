// Bitmap fonts: the built-in and file fonts, fetched on first use, and text drawn a byte at a time.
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

void WriteGlyph(const TextWrite& t, int16_t x, int16_t y, uint8_t c) {
  const uint8_t* glyph = t.font + c * t.rows;
  const int column = x >> 3;  // floor, also left of the screen
  const int s = x & 7;
  const uint16_t cellMask = static_cast<uint16_t>(0xFF00 >> s);
  // The cell's bytes inside the screen, each with its glyph pixels (ink) and
  // background pixels (paper, disjoint from ink); cell bytes outside the
  // row or the screen are dropped.
  const int lastColumn = gd.maxX / 8;
  const bool firstInside = column >= 0 && column <= lastColumn;
  const bool secondInside = s != 0 && column + 1 >= 0 && column + 1 <= lastColumn;
  const uint16_t paperMask = t.background ? cellMask : 0;
  int offsets[2 * 14];
  uint8_t ink[2 * 14], paper[2 * 14];
  int n = 0;
  for (int r = 0; r < t.rows; ++r) {
    const int row = y + r;
    if (row < 0 || row > gd.maxY) continue;
    const uint16_t p = static_cast<uint16_t>(glyph[r] << (8 - s));
    const uint16_t q = static_cast<uint16_t>(~p & paperMask);
    const int offset = gd.rowOffset[row] + column;
    if (firstInside) {
      offsets[n] = offset;
      ink[n] = static_cast<uint8_t>(p >> 8);
      paper[n++] = static_cast<uint8_t>(q >> 8);
    }
    if (secondInside) {
      offsets[n] = offset + 1;
      ink[n] = static_cast<uint8_t>(p);
      paper[n++] = static_cast<uint8_t>(q);
    }
  }
  // Foreground and background share the planes of the mask in force: one
  // read and one write per byte and plane.
  for (int i = 0; i < t.fg.count; ++i) {
    uint8_t* plane = gd.planes[t.fg.page][t.fg.plane[i]];
    const uint8_t inkKeep = t.fg.keep[i], inkFlip = t.fg.flip[i];
    const uint8_t paperKeep = t.bg.keep[i], paperFlip = t.bg.flip[i];
    for (int j = 0; j < n; ++j) {
      uint8_t& b = plane[offsets[j]];
      b = static_cast<uint8_t>((b & ~(ink[j] | paper[j])) | (((b & inkKeep) ^ inkFlip) & ink[j]) |
                               (((b & paperKeep) ^ paperFlip) & paper[j]));
    }
  }
}

}  // namespace

void DrawChar(int16_t& x, int16_t y, uint8_t c) {
  WriteGlyph(PrepareText(), x, y, c);
  x = static_cast<int16_t>(x + 8);
}

// Each character would put the same state into force again: it is done
// once for the whole string.
void DrawText(int16_t x, int16_t y, const char* text, int length) {
  gd.activeMask = gd.planeMask & 15;
  if (length > 255) length = 255;
  if (length <= 0) return;
  LogGraphicsText(x, y, gd.drawColour, std::string_view(text, length));
  const TextWrite t = PrepareText();
  int16_t pen = x;
  for (int i = 0; i < length; ++i) {
    WriteGlyph(t, pen, y, static_cast<uint8_t>(text[i]));
    pen = static_cast<int16_t>(pen + 8);
  }
}

void DrawText(int16_t x, int16_t y, const std::string& text) {
  DrawText(x, y, text.data(), static_cast<int>(text.size()));
}
