// Pictures for the frontends: what the monitor shows, rendered by rows as
// palette indices or RGB, and the record of what was last handed out, so a
// frontend asks only for the rows that changed.
#include <array>
#include <bit>
#include <cstring>

#include "graphics/graphics.h"
#include "platform/platform.h"

namespace {

constexpr int kRowBytes = kPictureWidth / 8;
constexpr int kPictureBytes = kPictureHeight * kRowBytes;  // one plane of the shown picture
constexpr int kCellWidth = 8, kCellHeight = 14;            // text screen cells in pixels
constexpr uint32_t kOpaque = 0xFF000000u;

// What the hooks last rendered, to tell which rows changed since.
struct RenderedPicture {
  bool whole = false;                            // a whole picture was rendered since the start
  bool textMode = false;                         // ... in this mode
  uint32_t rgb[16] = {};                         // ... with these colours
  uint8_t planes[4][kPictureBytes] = {};         // graphics rows as last rendered
  ConsoleCell cells[kConsoleRows][kConsoleColumns] = {};  // text rows as last rendered
};

RenderedPicture rendered;

// Look-up tables from a plane byte to the 8 pixels it covers.
struct PlaneTables {
  uint64_t spread[4][256];   // 8 index bytes, leftmost pixel first in memory, each holding the plane's bit
  uint32_t nibbles[4][256];  // 8 nibbles, pixel j in bits 4j..4j+3, each holding the plane's bit
};

constexpr PlaneTables MakePlaneTables() {
  PlaneTables t{};
  for (int plane = 0; plane < 4; ++plane)
    for (int b = 0; b < 256; ++b) {
      std::array<uint8_t, 8> pixels{};
      uint32_t nibbles = 0;
      for (int j = 0; j < 8; ++j) {
        const uint8_t bit = static_cast<uint8_t>(((b >> (7 - j)) & 1) << plane);
        pixels[j] = bit;
        nibbles |= uint32_t{bit} << (4 * j);
      }
      t.spread[plane][b] = std::bit_cast<uint64_t>(pixels);
      t.nibbles[plane][b] = nibbles;
    }
  return t;
}

constexpr PlaneTables kPlaneTables = MakePlaneTables();

// Row y of the text screen in the 8x14 character set as palette indices.
void TextRowIndices(int y, uint8_t* out) {
  const ConsoleScreen& screen = Console();
  const int row = y / kCellHeight, glyphRow = y % kCellHeight;
  for (int col = 0; col < kConsoleColumns; ++col, out += kCellWidth) {
    const ConsoleCell cell = screen.cells[row][col];
    const uint8_t fg = cell.attribute & 15, bg = cell.attribute >> 4;
    const uint8_t bits = kRomFont8x14[cell.character * kCellHeight + glyphRow];
    for (int i = 0; i < kCellWidth; ++i) out[i] = (bits >> (7 - i)) & 1 ? fg : bg;
  }
}

void CurrentPalette(uint32_t* rgb16) {
  for (int c = 0; c < 16; ++c) rgb16[c] = EgaColourRgb(gd.loadedPalette[c] & 63);
}

bool TextModeShown() { return gd.textMode; }

// Whether picture row y differs from the rendered record.
bool RowChanged(int y) {
  if (gd.textMode) {
    const int row = y / kCellHeight;
    return std::memcmp(Console().cells[row], rendered.cells[row], sizeof rendered.cells[row]) != 0;
  }
  for (int plane = 0; plane < 4; ++plane)
    if (std::memcmp(&gd.planes[gd.shownPage][plane][y * kRowBytes], &rendered.planes[plane][y * kRowBytes],
                    kRowBytes) != 0)
      return true;
  return false;
}

bool ChangedRows(int& first, int& last) {
  uint32_t rgb[16];
  CurrentPalette(rgb);
  if (!rendered.whole || rendered.textMode != gd.textMode || std::memcmp(rgb, rendered.rgb, sizeof rgb) != 0) {
    first = 0, last = kPictureHeight - 1;
    return true;
  }
  // A text row changes all 14 of its picture rows at once.
  const int step = gd.textMode ? kCellHeight : 1;
  first = -1;
  for (int y = 0; y < kPictureHeight; y += step)
    if (RowChanged(y)) {
      if (first < 0) first = y;
      last = y + step - 1;
    }
  return first >= 0;
}

// Notes rows first..last as rendered now.
void RecordRows(int first, int last) {
  if (gd.textMode) {
    for (int row = first / kCellHeight; row <= last / kCellHeight; ++row)
      std::memcpy(rendered.cells[row], Console().cells[row], sizeof rendered.cells[row]);
  } else {
    for (int plane = 0; plane < 4; ++plane)
      std::memcpy(&rendered.planes[plane][first * kRowBytes], &gd.planes[gd.shownPage][plane][first * kRowBytes],
                  size_t(last - first + 1) * kRowBytes);
  }
  if (first == 0 && last == kPictureHeight - 1) {
    rendered.whole = true;
    rendered.textMode = gd.textMode;
    CurrentPalette(rendered.rgb);
  }
}

void RenderRows(int first, int last, uint32_t* out) {
  uint32_t rgb[16];
  CurrentPalette(rgb);
  if (gd.textMode) {
    // Through a line of indices: the text screen changes seldom.
    uint8_t indices[kPictureWidth];
    for (int y = first; y <= last; ++y) {
      TextRowIndices(y, indices);
      uint32_t* row = out + size_t(y - first) * kPictureWidth;
      for (int x = 0; x < kPictureWidth; ++x) row[x] = kOpaque | rgb[indices[x] & 15];
    }
  } else {
    // Two pixels a look-up: pairs[i] holds the colours of indices i & 15 and i >> 4.
    uint32_t pairs[256][2];
    for (int i = 0; i < 256; ++i) pairs[i][0] = kOpaque | rgb[i & 15], pairs[i][1] = kOpaque | rgb[i >> 4];
    const uint8_t* p0 = gd.planes[gd.shownPage][0];
    const uint8_t* p1 = gd.planes[gd.shownPage][1];
    const uint8_t* p2 = gd.planes[gd.shownPage][2];
    const uint8_t* p3 = gd.planes[gd.shownPage][3];
    const auto& nibbles = kPlaneTables.nibbles;
    uint32_t* pixel = out;
    for (int offset = first * kRowBytes; offset < (last + 1) * kRowBytes; ++offset, pixel += 8) {
      const uint32_t eight =
          nibbles[0][p0[offset]] | nibbles[1][p1[offset]] | nibbles[2][p2[offset]] | nibbles[3][p3[offset]];
      std::memcpy(pixel, pairs[eight & 0xFF], 8);
      std::memcpy(pixel + 2, pairs[(eight >> 8) & 0xFF], 8);
      std::memcpy(pixel + 4, pairs[(eight >> 16) & 0xFF], 8);
      std::memcpy(pixel + 6, pairs[eight >> 24], 8);
    }
  }
  RecordRows(first, last);
}

}  // namespace

void RenderShownRows(int first, int last, uint8_t* indices) {
  if (gd.textMode) {
    for (int y = first; y <= last; ++y) TextRowIndices(y, indices + (y - first) * kPictureWidth);
    return;
  }
  // The 8 pixels of a byte offset with four table reads.
  const uint8_t* p0 = gd.planes[gd.shownPage][0];
  const uint8_t* p1 = gd.planes[gd.shownPage][1];
  const uint8_t* p2 = gd.planes[gd.shownPage][2];
  const uint8_t* p3 = gd.planes[gd.shownPage][3];
  const auto& spread = kPlaneTables.spread;
  uint8_t* out = indices;
  for (int offset = first * kRowBytes; offset < (last + 1) * kRowBytes; ++offset, out += 8) {
    const uint64_t eight =
        spread[0][p0[offset]] | spread[1][p1[offset]] | spread[2][p2[offset]] | spread[3][p3[offset]];
    std::memcpy(out, &eight, sizeof eight);
  }
}

void InstallPictureSource() {
  rendered.whole = false;
  InstallPictureHooks(PictureHooks{TextModeShown, CurrentPalette, ChangedRows, RenderRows});
}
