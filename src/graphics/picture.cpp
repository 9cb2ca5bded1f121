// Pictures for the frontends: what the monitor shows, rendered by rows as
// palette indices or RGB, and the record of what was last handed out, so a
// frontend asks only for the rows that changed.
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
  uint8_t indices[kPictureWidth];
  for (int y = first; y <= last; ++y) {
    RenderShownRows(y, y, indices);
    uint32_t* row = out + size_t(y - first) * kPictureWidth;
    for (int x = 0; x < kPictureWidth; ++x) row[x] = kOpaque | rgb[indices[x] & 15];
  }
  RecordRows(first, last);
}

}  // namespace

void RenderShownRows(int first, int last, uint8_t* indices) {
  if (gd.textMode) {
    const ConsoleScreen& screen = Console();
    for (int y = first; y <= last; ++y) {
      const int row = y / kCellHeight, glyphRow = y % kCellHeight;
      uint8_t* out = indices + (y - first) * kPictureWidth;
      for (int col = 0; col < kConsoleColumns; ++col, out += kCellWidth) {
        const ConsoleCell cell = screen.cells[row][col];
        const uint8_t fg = cell.attribute & 15, bg = cell.attribute >> 4;
        const uint8_t bits = kRomFont8x14[cell.character * kCellHeight + glyphRow];
        for (int i = 0; i < kCellWidth; ++i) out[i] = (bits >> (7 - i)) & 1 ? fg : bg;
      }
    }
    return;
  }
  const int page = gd.shownPage;
  for (int offset = first * kRowBytes; offset < (last + 1) * kRowBytes; ++offset) {
    const uint8_t b0 = gd.planes[page][0][offset], b1 = gd.planes[page][1][offset];
    const uint8_t b2 = gd.planes[page][2][offset], b3 = gd.planes[page][3][offset];
    uint8_t* out = indices + (offset - first * kRowBytes) * 8;
    for (int i = 0; i < 8; ++i) {
      const int bit = 7 - i;
      out[i] = static_cast<uint8_t>(((b0 >> bit) & 1) | ((b1 >> bit) & 1) << 1 | ((b2 >> bit) & 1) << 2 |
                                    ((b3 >> bit) & 1) << 3);
    }
  }
}

void InstallPictureSource() {
  rendered.whole = false;
  InstallPictureHooks(PictureHooks{TextModeShown, CurrentPalette, ChangedRows, RenderRows});
}
