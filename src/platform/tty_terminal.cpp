// Terminal frontend: raw mode and the alternate screen, given back on every
// end; the picture scaled to 4:3 and drawn by libchafa, only the cells that
// changed sent again; the text screen as terminal text; keys and SGR mouse
// reports; Space and Tab as mouse buttons; the status line; the bell.
#include "platform/tty_terminal.h"

#include <chafa.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <numeric>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

TerminalState tty;

namespace {

// The terminal's files: standard input and output (tests give a pseudo-terminal).
int terminalInput = STDIN_FILENO, terminalOutput = STDOUT_FILENO;

}  // namespace

void UseTerminalFiles(int input, int output) { terminalInput = input, terminalOutput = output; }

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFrame = std::chrono::milliseconds(50);          // at most one picture this often
constexpr auto kPumpInterval = std::chrono::milliseconds(2);    // input is read at most this often
constexpr auto kIdleWait = std::chrono::milliseconds(100);      // a blocking read's longest sleep
constexpr auto kEscapeTimeout = std::chrono::milliseconds(40);  // a lone Escape is told from a sequence after this
constexpr auto kBellInterval = std::chrono::seconds(1);         // the bell rings at most this often
constexpr auto kPointerPolling = std::chrono::milliseconds(300);  // the mouse was read this recently: Space clicks
constexpr int kTextColumns = kConsoleColumns, kTextRows = kConsoleRows;
constexpr int kStatusRows = 1;                                  // the status line below the picture
constexpr int kSymbolCellPixels = 8;                            // chafa's symbol cells are 8x8 pixels
constexpr double kPictureAspect = 4.0 / 3.0;                    // the EGA monitor's shape
constexpr uint32_t kStatusFg = 0xAAAAAA, kStatusBg = 0x000000;
constexpr uint32_t kBlank = 0x000000;
constexpr int kLeftButton = 1, kRightButton = 2;
constexpr int kImageBandRows = 4;                               // least cell rows of each image a pixel protocol gets
constexpr int kSixelRowPixels = 6;                              // a sixel row is 6 pixels high
constexpr const char* kKittyStart = "\x1b_G";                   // a kitty graphics command
constexpr const char* kKittyDeleteAll = "\x1b_Ga=d,q=2\x1b\\";     // ... that takes every image off the screen

// What is written to give the terminal back: mouse reports off, the main
// screen, the cursor shown, attributes reset.
constexpr char kRestoreSequence[] = "\x1b[?1003l\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J\x1b[?1000h\x1b[?1003h\x1b[?1006h";

// Signals that end the program: the terminal is given back first.
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGQUIT};
constexpr int kEndSignals[] = {SIGTERM, SIGHUP};

constexpr auto kQueryTimeout = std::chrono::milliseconds(300);  // the terminal's replies are waited for this long
constexpr int kLeastImageColumns = 40;        // a sixel picture held narrower than this is drawn in symbols
constexpr size_t kSymbolMemoSize = 1 << 14;  // cells' symbols kept (a power of two)
constexpr int kStripCells = 128;              // cells libchafa chooses symbols for in one call, at most
constexpr int kLeastStripCells = 8;           // ... in the narrowest canvas (widths double up to the most)
constexpr int kStripCanvases = std::countr_zero(unsigned(kStripCells / kLeastStripCells)) + 1;  // 8, 16, .. 128

volatile sig_atomic_t resized = 0;       // SIGWINCH came
volatile sig_atomic_t suspendAsked = 0;  // SIGTSTP came: give the terminal back and stop
volatile sig_atomic_t continued = 0;     // SIGCONT came: take the terminal back and repaint

// ---------------------------------------------------------------------------
// [SECTION] Output
// ---------------------------------------------------------------------------

void WriteAll(const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = write(tty.output, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{tty.output, POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    if (n <= 0) {
      tty.hangup = true;  // the terminal is gone
      return;
    }
    bytes += n, count -= size_t(n);
    tty.bytesSent += n;
  }
}

void Flush() {
  if (tty.out.empty()) return;
  WriteAll(tty.out.data(), tty.out.size());
  tty.out.clear();
}

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) out += char(c);
  else if (c < 0x800) out += char(0xC0 | c >> 6), out += char(0x80 | (c & 63));
  else if (c < 0x10000) out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 63)), out += char(0x80 | (c & 63));
  else
    out += char(0xF0 | c >> 18), out += char(0x80 | (c >> 12 & 63)), out += char(0x80 | (c >> 6 & 63)),
        out += char(0x80 | (c & 63));
}

void AppendMove(std::string& out, int column, int row) {  // from 0
  char move[32];
  std::snprintf(move, sizeof move, "\x1b[%d;%dH", row + 1, column + 1);
  out += move;
}

int Channel(uint32_t rgb, int shift) { return int(rgb >> shift & 255); }

// The xterm 256-colour index nearest to rgb: the 6x6x6 cube or the grey ramp.
int Nearest256(uint32_t rgb) {
  static const int kCube[6] = {0, 95, 135, 175, 215, 255};
  auto level = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
  const int r = Channel(rgb, 16), g = Channel(rgb, 8), b = Channel(rgb, 0);
  const int cr = level(r), cg = level(g), cb = level(b);
  auto distance = [&](int R, int G, int B) { return (R - r) * (R - r) + (G - g) * (G - g) + (B - b) * (B - b); };
  const int cubeIndex = 16 + 36 * cr + 6 * cg + cb;
  const int grey = std::clamp((r + g + b) / 3, 8, 238);
  const int greyStep = (grey - 8 + 5) / 10;
  const int greyValue = 8 + 10 * std::min(greyStep, 23);
  return distance(kCube[cr], kCube[cg], kCube[cb]) <= distance(greyValue, greyValue, greyValue)
             ? cubeIndex
             : 232 + std::min(greyStep, 23);
}

// The ANSI colour (0..15) nearest to rgb, in the colours a PC's text mode had.
int Nearest16(uint32_t rgb) {
  static const uint32_t kAnsi[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
                                     0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
  int best = 0, bestDistance = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    int d = 0;
    for (int shift : {16, 8, 0}) d += (Channel(rgb, shift) - Channel(kAnsi[i], shift)) * (Channel(rgb, shift) - Channel(kAnsi[i], shift));
    if (d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

// ---------------------------------------------------------------------------
// [SECTION] Modes
// ---------------------------------------------------------------------------

struct ModeWord {
  const char* word;
  bool isPixels;
  TtyPixels pixels;
  TtyColours colours;
};

constexpr ModeWord kModeWords[] = {
    {"sextants", true, TtyPixels::Sextants, TtyColours::True}, {"symbols", true, TtyPixels::Sextants, TtyColours::True},
    {"halves", true, TtyPixels::Halves, TtyColours::True},     {"sixel", true, TtyPixels::Sixel, TtyColours::True},
    {"kitty", true, TtyPixels::Kitty, TtyColours::True},       {"iterm2", true, TtyPixels::Iterm2, TtyColours::True},
    {"truecolor", false, TtyPixels::Sextants, TtyColours::True},
    {"256", false, TtyPixels::Sextants, TtyColours::Indexed256},
    {"16", false, TtyPixels::Sextants, TtyColours::Indexed16},
};

// The terminal's modes from libchafa's terminal detection, its environment
// and its replies; DAYGLOBE_TTY has the last word.
void DetectModes() {
  ChafaTermDb* db = chafa_term_db_get_default();
  gchar** environment = g_get_environ();
  ChafaTermInfo* info = chafa_term_db_detect(db, environment);
  g_strfreev(environment);
  TtyPixels offered = TtyPixels::Sextants;
  if (info) {
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) offered = TtyPixels::Kitty;
    else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) offered = TtyPixels::Iterm2;
    else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) offered = TtyPixels::Sixel;
    chafa_term_info_unref(info);
  }
  const char* colourTerm = std::getenv("COLORTERM");
  const char* term = std::getenv("TERM");
  TtyColours named = TtyColours::Indexed16;
  if (colourTerm && (std::strstr(colourTerm, "truecolor") || std::strstr(colourTerm, "24bit")))
    named = TtyColours::True;
  else if (term && std::strstr(term, "256"))
    named = TtyColours::Indexed256;
  ChooseModes(offered, named, tty.replies, tty.pixels, tty.colours);
  TtyPixels pixels;
  TtyColours colours;
  bool havePixels, haveColours;
  if (ParseTtyMode(std::getenv("DAYGLOBE_TTY"), pixels, colours, havePixels, haveColours)) {
    if (havePixels) tty.pixels = pixels;
    if (haveColours) tty.colours = colours;
  }
}

bool PixelProtocol() { return tty.pixels == TtyPixels::Sixel || tty.pixels == TtyPixels::Kitty || tty.pixels == TtyPixels::Iterm2; }

// ---------------------------------------------------------------------------
// [SECTION] Layout
// ---------------------------------------------------------------------------

void ReadSize() {
  winsize size{};
  if (ioctl(tty.output, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    tty.columns = size.ws_col, tty.rows = size.ws_row;
    tty.cellWidth = size.ws_xpixel ? size.ws_xpixel / size.ws_col : 0;
    tty.cellHeight = size.ws_ypixel ? size.ws_ypixel / size.ws_row : 0;
  }
}

// The picture pixels each scaled pixel takes the mean of along one axis
// (at least the one under its start), and the cells that read each picture
// pixel.
void BuildAxisTables(int source, int target, int cellPixels, std::vector<uint16_t>& first,
                     std::vector<uint16_t>& count, std::vector<int16_t>& cellFirst, std::vector<int16_t>& cellLast) {
  first.resize(size_t(target)), count.resize(size_t(target));
  cellFirst.assign(size_t(source), INT16_MAX), cellLast.assign(size_t(source), -1);
  for (int t = 0; t < target; ++t) {
    const int from = t * source / target;
    const int to = std::min(source, std::max(from + 1, (t + 1) * source / target));
    first[size_t(t)] = uint16_t(from), count[size_t(t)] = uint16_t(to - from);
    const int cell = t / cellPixels;
    for (int p = from; p < to; ++p)
      cellFirst[size_t(p)] = int16_t(std::min<int>(cellFirst[size_t(p)], cell)),
      cellLast[size_t(p)] = int16_t(std::max<int>(cellLast[size_t(p)], cell));
  }
}

void FreeSymbolCanvases() {
  for (ChafaCanvas*& canvas : tty.symbolCanvases)
    if (canvas) chafa_canvas_unref(canvas), canvas = nullptr;
}

void BuildScaleTables() {
  BuildAxisTables(kPictureWidth, tty.scaledWidth, tty.cellPixelsX, tty.columnFirst, tty.columnCount,
                  tty.cellColumnFirst, tty.cellColumnLast);
  BuildAxisTables(kPictureHeight, tty.scaledHeight, tty.cellPixelsY, tty.rowFirst, tty.rowCount, tty.cellRowFirst,
                  tty.cellRowLast);
  tty.cellDirty.assign(size_t(tty.pictureColumns) * tty.pictureRows, 1);
  tty.strip.assign(size_t(kStripCells) * tty.cellPixelsX * tty.cellPixelsY, 0);
  tty.pending.resize(kStripCells);
  tty.pendingCount = 0;
}

// A sixel picture is held within the largest image the terminal takes (the
// bands are narrower than the picture is high): narrower, centred, where the
// terminal has said so. False when that leaves too little: the terminal
// then gets symbols.
bool FitSixelLimit(int pictureArea) {
  if (tty.pixels != TtyPixels::Sixel || tty.replies.sixelWidth <= 0) return true;
  const int columns = std::min(tty.columns, tty.replies.sixelWidth / tty.cellPixelsX);
  const int bandPixels = kImageBandRows * tty.cellPixelsY + kSixelRowPixels;
  if (columns < kLeastImageColumns || (tty.replies.sixelHeight > 0 && tty.replies.sixelHeight < bandPixels)) {
    tty.pixels = TtyPixels::Sextants;
    return false;
  }
  if (tty.pictureColumns <= columns) return true;
  FitPicture(columns, pictureArea, tty.cellWidth, tty.cellHeight, tty.pictureColumn, tty.pictureRow,
             tty.pictureColumns, tty.pictureRows);
  tty.pictureColumn += (tty.columns - columns) / 2;
  return true;
}

// Places the picture and sizes its buffers for the terminal as it is now;
// everything is drawn again.
void Layout() {
  ReadSize();
  const int pictureArea = std::max(tty.rows - kStatusRows, 1);
  FitPicture(tty.columns, pictureArea, tty.cellWidth, tty.cellHeight, tty.pictureColumn, tty.pictureRow,
             tty.pictureColumns, tty.pictureRows);
  if (PixelProtocol()) {
    tty.cellPixelsX = tty.cellWidth > 0 ? tty.cellWidth : 8;
    tty.cellPixelsY = tty.cellHeight > 0 ? tty.cellHeight : 16;
    if (!FitSixelLimit(pictureArea)) {
      Layout();  // in symbols
      return;
    }
  } else {
    tty.cellPixelsX = tty.cellPixelsY = kSymbolCellPixels;
  }
  // A sixel image ends in whole sixel rows: bands of whole sixel rows leave
  // no padding between them.
  const int rowsPerSixelStep = kSixelRowPixels / std::gcd(tty.cellPixelsY, kSixelRowPixels);
  tty.imageBandRows = (kImageBandRows + rowsPerSixelStep - 1) / rowsPerSixelStep * rowsPerSixelStep;
  tty.scaledWidth = tty.pictureColumns * tty.cellPixelsX;
  tty.scaledHeight = tty.pictureRows * tty.cellPixelsY;
  tty.scaled.assign(size_t(tty.scaledWidth) * tty.scaledHeight, 0);
  BuildScaleTables();
  const size_t cells = size_t(tty.columns) * tty.rows;
  tty.wanted.assign(cells, TtyCell{' ', kBlank, kBlank});
  tty.layoutValid = true;
  tty.title[0] = 0;
  tty.out += "\x1b[0m\x1b[2J";
  if (tty.pixels == TtyPixels::Kitty) tty.out += kKittyDeleteAll;
  tty.shown.assign(cells, TtyCell{' ', kBlank, kBlank});
  tty.picture.assign(size_t(kPictureWidth) * kPictureHeight, 0xFF000000u);
  tty.fresh.assign(tty.picture.size(), 0);
  // The whole picture is to be drawn again.
  int first, last;
  PictureChangedRows(first, last);
  PictureRows(0, kPictureHeight - 1, tty.picture.data());
}

TtyCell& Wanted(int column, int row) { return tty.wanted[size_t(row) * tty.columns + column]; }

// ---------------------------------------------------------------------------
// [SECTION] Sending cells
// ---------------------------------------------------------------------------

// Sends the cells whose wanted content differs from the terminal's.
void SendChangedCells() {
  uint32_t fg = kUnknownSymbol, bg = kUnknownSymbol;
  int atColumn = -1, atRow = -1;
  for (int row = 0; row < tty.rows; ++row)
    for (int column = 0; column < tty.columns; ++column) {
      const size_t i = size_t(row) * tty.columns + column;
      const TtyCell& want = tty.wanted[i];
      if (want.symbol == 0 || want == tty.shown[i]) continue;  // an image's cell, or the same
      if (column != atColumn || row != atRow) AppendMove(tty.out, column, row);
      if (want.fg != fg) AppendColour(tty.out, tty.colours, true, fg = want.fg);
      if (want.bg != bg) AppendColour(tty.out, tty.colours, false, bg = want.bg);
      AppendUtf8(tty.out, want.symbol);
      tty.shown[i] = want;
      atColumn = column + 1, atRow = row;
      if (atColumn >= tty.columns) atColumn = -1;  // the cursor's place after the last column varies
    }
  tty.out += "\x1b[0m";
}

void ClearWanted() { std::fill(tty.wanted.begin(), tty.wanted.end(), TtyCell{' ', kBlank, kBlank}); }

void PutText(int column, int row, const char* text, uint32_t fg, uint32_t bg) {
  for (; *text && column < tty.columns; ++text, ++column)
    if (column >= 0 && row >= 0 && row < tty.rows) Wanted(column, row) = TtyCell{uint8_t(*text), fg, bg};
}

// ---------------------------------------------------------------------------
// [SECTION] Picture
// ---------------------------------------------------------------------------

// Scales the scaled pixels x0..x1 of rows y0..y1 from the picture through
// the tables: each the mean of the picture pixels it covers.
void ScaleRect(int x0, int y0, int x1, int y1) {
  const int sw = tty.scaledWidth;
  for (int y = y0; y <= y1; ++y) {
    const int top = tty.rowFirst[size_t(y)], rows = tty.rowCount[size_t(y)];
    const uint32_t* source = &tty.picture[size_t(top) * kPictureWidth];
    uint32_t* out = &tty.scaled[size_t(y) * sw];
    for (int x = x0; x <= x1; ++x) {
      const int left = tty.columnFirst[size_t(x)], columns = tty.columnCount[size_t(x)];
      if (rows == 1 && columns == 1) {  // enlarged: one picture pixel
        out[x] = 0xFF000000u | source[left];
        continue;
      }
      uint32_t r = 0, g = 0, b = 0;
      for (int py = 0; py < rows; ++py)
        for (int px = left; px < left + columns; ++px) {
          const uint32_t p = source[size_t(py) * kPictureWidth + px];
          r += p >> 16 & 255, g += p >> 8 & 255, b += p & 255;
        }
      const uint32_t n = uint32_t(rows * columns);
      out[x] = 0xFF000000u | (r / n) << 16 | (g / n) << 8 | (b / n);
    }
  }
}

ChafaCanvas* NewCanvas(int columns, int rows) {
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, columns, rows);
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
  ChafaPixelMode mode = CHAFA_PIXEL_MODE_SYMBOLS;
  if (tty.pixels == TtyPixels::Sixel) mode = CHAFA_PIXEL_MODE_SIXELS;
  else if (tty.pixels == TtyPixels::Kitty) mode = CHAFA_PIXEL_MODE_KITTY;
  else if (tty.pixels == TtyPixels::Iterm2) mode = CHAFA_PIXEL_MODE_ITERM2;
  chafa_canvas_config_set_pixel_mode(config, mode);
  chafa_canvas_config_set_cell_geometry(config, tty.cellPixelsX, tty.cellPixelsY);
  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  if (tty.pixels == TtyPixels::Halves) {
    chafa_symbol_map_add_by_tags(symbols, CHAFA_SYMBOL_TAG_SPACE);
    chafa_symbol_map_add_by_range(symbols, 0x2580, 0x2580);  // the upper half block
  } else {
    chafa_symbol_map_add_by_tags(symbols, ChafaSymbolTags(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_BLOCK |
                                                          CHAFA_SYMBOL_TAG_SEXTANT));
    chafa_symbol_map_remove_by_tags(symbols, CHAFA_SYMBOL_TAG_WIDE);
  }
  chafa_canvas_config_set_symbol_map(config, symbols);
  chafa_symbol_map_unref(symbols);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_config_unref(config);
  return canvas;
}

// Draws picture cell rows top..bottom as an image, straight to the terminal.
void DrawPictureBand(int top, int bottom) {
  const int bandRows = bottom - top + 1;
  ChafaCanvas* canvas = NewCanvas(tty.pictureColumns, bandRows);
  const uint32_t* band = &tty.scaled[size_t(top) * tty.cellPixelsY * tty.scaledWidth];
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_BGRA8_UNASSOCIATED, reinterpret_cast<const guint8*>(band),
                               tty.scaledWidth, bandRows * tty.cellPixelsY, tty.scaledWidth * 4);
  GString* image = chafa_canvas_print(canvas, nullptr);
  AppendMove(tty.out, tty.pictureColumn, tty.pictureRow + top);
  std::string_view bytes(image->str, image->len);
  if (tty.pixels == TtyPixels::Kitty && bytes.starts_with(kKittyStart)) {
    // The band's own image number, and no replies on standard input.
    tty.out += kKittyStart;
    tty.out += "i=" + std::to_string(top / tty.imageBandRows + 1) + ",q=2,";
    bytes.remove_prefix(std::strlen(kKittyStart));
  }
  tty.out.append(bytes);
  g_string_free(image, TRUE);
  for (int row = top; row <= bottom; ++row)
    for (int column = 0; column < tty.pictureColumns; ++column) {
      Wanted(tty.pictureColumn + column, tty.pictureRow + row) = TtyCell{0, 0, 0};
      tty.shown[size_t(tty.pictureRow + row) * tty.columns + tty.pictureColumn + column] = TtyCell{0, 0, 0};
    }
  chafa_canvas_unref(canvas);
}

// The memo entry for one cell's scaled pixels (stride: pixels a row), and
// the pixels' two hashes.
TtySymbolMemo& MemoEntry(const uint32_t* pixels, int stride, uint64_t& key, uint64_t& check) {
  key = 0x9E3779B97F4A7C15ull, check = 0xC2B2AE3D27D4EB4Full;
  for (int y = 0; y < tty.cellPixelsY; ++y)
    for (int x = 0; x < tty.cellPixelsX; ++x) {
      const uint64_t p = pixels[size_t(y) * stride + x];
      key = (key ^ p) * 0x100000001B3ull;
      check = (check + p) * 0xFF51AFD7ED558CCDull;
      check ^= check >> 29;
    }
  check |= 1;  // never the empty entry's
  return tty.symbolMemo[size_t(key >> 40) & (kSymbolMemoSize - 1)];
}

// Has libchafa choose the symbols of the cells in the strip (the pending
// ones, packed side by side) in the narrowest canvas that holds them, and
// puts them into the wanted cells and the memo.
void DrawPendingSymbols() {
  const int count = tty.pendingCount;
  if (count == 0) return;
  tty.pendingCount = 0;
  const int cx = tty.cellPixelsX, cy = tty.cellPixelsY;
  int width = kLeastStripCells, canvasIndex = 0;
  while (width < count) width *= 2, ++canvasIndex;
  ChafaCanvas*& canvas = tty.symbolCanvases[size_t(canvasIndex)];
  if (!canvas) canvas = NewCanvas(width, 1);
  // The strip's cells past the pending ones keep what they held: their
  // symbols are not read.
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_BGRA8_UNASSOCIATED, reinterpret_cast<const guint8*>(tty.strip.data()),
                               width * cx, cy, kStripCells * cx * 4);
  for (int i = 0; i < count; ++i) {
    const TtyPendingCell& p = tty.pending[size_t(i)];
    gint fg = 0, bg = 0;
    chafa_canvas_get_colors_at(canvas, i, 0, &fg, &bg);
    uint32_t symbol = chafa_canvas_get_char_at(canvas, i, 0);
    if (symbol == 0) symbol = ' ';
    const TtyCell cell{symbol, uint32_t(fg) & 0xFFFFFF, uint32_t(bg) & 0xFFFFFF};
    Wanted(tty.pictureColumn + p.column, tty.pictureRow + p.row) = cell;
    *p.memo = TtySymbolMemo{p.key, p.check, cell};
  }
}

// Draws picture cells first..last of cell row `row` as symbols into the
// wanted cells: each cell's symbol depends on its own pixels only, so pixels
// seen before take the symbol chosen then; the others are copied into the
// strip for libchafa, which chooses for a strip full at a time.
void DrawSymbolRun(int row, int first, int last) {
  const int cx = tty.cellPixelsX, cy = tty.cellPixelsY;
  ScaleRect(first * cx, row * cy, (last + 1) * cx - 1, (row + 1) * cy - 1);
  for (int c = first; c <= last; ++c) {
    const uint32_t* pixels = &tty.scaled[size_t(row) * cy * tty.scaledWidth + size_t(c) * cx];
    uint64_t key, check;
    TtySymbolMemo& memo = MemoEntry(pixels, tty.scaledWidth, key, check);
    if (memo.key == key && memo.check == check) {
      Wanted(tty.pictureColumn + c, tty.pictureRow + row) = memo.cell;
      continue;
    }
    const int slot = tty.pendingCount;
    for (int y = 0; y < cy; ++y)
      std::copy_n(pixels + size_t(y) * tty.scaledWidth, cx, &tty.strip[size_t(y) * kStripCells * cx + size_t(slot) * cx]);
    tty.pending[size_t(tty.pendingCount++)] = TtyPendingCell{row, c, key, check, &memo};
    if (tty.pendingCount == kStripCells) DrawPendingSymbols();  // a full strip: chosen now
  }
}

// Marks the cells that read picture columns left..right of row y.
void MarkCells(int y, int left, int right) {
  const int top = tty.cellRowFirst[size_t(y)], bottom = tty.cellRowLast[size_t(y)];
  const int first = tty.cellColumnFirst[size_t(left)], last = tty.cellColumnLast[size_t(right)];
  for (int r = top; r <= bottom; ++r)
    for (int c = first; c <= last; ++c) tty.cellDirty[size_t(r) * tty.pictureColumns + c] = 1;
}

// Takes rows first..last from the picture hooks and marks the cells whose
// picture changed (compared a tile of columns at a time).
void TakeChangedRows(int first, int last) {
  constexpr int kTile = 32;
  PictureRows(first, last, tty.fresh.data());
  for (int y = first; y <= last; ++y) {
    uint32_t* row = &tty.picture[size_t(y) * kPictureWidth];
    const uint32_t* fresh = &tty.fresh[size_t(y - first) * kPictureWidth];
    for (int left = 0; left < kPictureWidth; left += kTile) {
      int l = left, r = left + kTile - 1;
      uint32_t differ = 0;
      for (int i = l; i <= r; ++i) differ |= fresh[i] ^ row[i];
      if (!differ) continue;
      while (fresh[l] == row[l]) ++l;
      while (fresh[r] == row[r]) --r;
      std::copy(fresh + l, fresh + r + 1, row + l);
      MarkCells(y, l, r);
    }
  }
}

// The graphics page: the picture rows that changed are rendered and compared
// with the picture as last drawn; only the cells whose picture changed are
// drawn again (symbols: runs of such cells; a pixel protocol: the image
// bands that hold one).
void UpdateGraphics(bool all) {
  constexpr int kRunGap = 3;  // changed cells this close are drawn as one run
  int first = 0, last = kPictureHeight - 1;
  const bool changed = PictureChangedRows(first, last);
  if (!changed && !all) return;
  if (all) std::fill(tty.cellDirty.begin(), tty.cellDirty.end(), 1);
  if (changed) TakeChangedRows(first, last);
  const int columns = tty.pictureColumns;
  if (PixelProtocol()) {
    // Images go in fixed bands, so a new one covers an old one exactly
    // (kitty replaces the image of the same number).
    for (int top = 0; top < tty.pictureRows; top += tty.imageBandRows) {
      const int bottom = std::min(tty.pictureRows - 1, top + tty.imageBandRows - 1);
      uint8_t* cells = &tty.cellDirty[size_t(top) * columns];
      uint8_t* end = &tty.cellDirty[size_t(bottom + 1) * columns];
      if (std::find(cells, end, 1) == end) continue;
      std::fill(cells, end, 0);
      ScaleRect(0, top * tty.cellPixelsY, tty.scaledWidth - 1, (bottom + 1) * tty.cellPixelsY - 1);
      DrawPictureBand(top, bottom);
    }
    return;
  }
  for (int row = 0; row < tty.pictureRows; ++row) {
    uint8_t* dirty = &tty.cellDirty[size_t(row) * columns];
    for (int c = 0; c < columns;) {
      if (!dirty[c]) {
        ++c;
        continue;
      }
      int end = c;
      for (int next = c + 1; next < columns && next <= end + kRunGap; ++next)
        if (dirty[next]) end = next;
      std::fill(dirty + c, dirty + end + 1, 0);
      DrawSymbolRun(row, c, end);
      c = end + 1;
    }
  }
  DrawPendingSymbols();
}

// ---------------------------------------------------------------------------
// [SECTION] Text screen and status line
// ---------------------------------------------------------------------------

uint32_t Utf8First(const char* utf8) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(utf8);
  if (p[0] < 0x80) return p[0];
  if (p[0] < 0xE0) return (p[0] & 31u) << 6 | (p[1] & 63u);
  if (p[0] < 0xF0) return (p[0] & 15u) << 12 | (p[1] & 63u) << 6 | (p[2] & 63u);
  return (p[0] & 7u) << 18 | (p[1] & 63u) << 12 | (p[2] & 63u) << 6 | (p[3] & 63u);
}

int TextColumn() { return std::max(0, (tty.columns - kTextColumns) / 2); }
int TextRow() { return std::max(0, (tty.rows - kTextRows) / 2); }

// The 80x25 text screen in the palette's colours, centred; the terminal's
// cursor stands where the system's is.
void UpdateText() {
  uint32_t rgb[16];
  PicturePalette(rgb);
  const ConsoleScreen& screen = Console();
  const int left = TextColumn(), top = TextRow();
  for (int row = 0; row < kTextRows; ++row)
    for (int column = 0; column < kTextColumns; ++column) {
      const ConsoleCell cell = screen.cells[row][column];
      Wanted(left + column, top + row) =
          TtyCell{Utf8First(Cp437ToUtf8(cell.character)), rgb[cell.attribute & 15], rgb[cell.attribute >> 4 & 15]};
    }
}

void PlaceTextCursor() {
  const ConsoleScreen& screen = Console();
  const bool visible = screen.cursorColumn >= 1 && screen.cursorColumn <= kTextColumns && screen.cursorRow >= 1 &&
                       screen.cursorRow <= kTextRows;
  if (!visible) {
    tty.out += "\x1b[?25l";
    return;
  }
  AppendMove(tty.out, TextColumn() + screen.cursorColumn - 1, TextRow() + screen.cursorRow - 1);
  tty.out += "\x1b[?25h";
}

// The title and the status text, on the row below the picture and as the
// terminal's title.
void UpdateStatus() {
  char title[sizeof tty.title];
  ProgramTitle(title, sizeof title);
  char line[512];
  const std::string_view status = StatusText();
  if (status.empty()) std::snprintf(line, sizeof line, "%s", title);
  else std::snprintf(line, sizeof line, "%s - %.*s", title, int(status.size()), status.data());
  const int row = std::min(tty.rows - 1, tty.pictureRow + tty.pictureRows);
  if (row >= tty.pictureRow + tty.pictureRows) PutText(tty.pictureColumn, row, line, kStatusFg, kStatusBg);
  if (std::strcmp(title, tty.title) != 0) {
    std::memcpy(tty.title, title, sizeof title);
    tty.out += "\x1b]2;";
    tty.out += title;
    tty.out += "\x07";
  }
}

void ShowTooSmall() {
  ClearWanted();
  char message[160];
  std::snprintf(message, sizeof message, "Dayglobe needs at least %dx%d (this is %dx%d)",
                kTextColumns, kTextRows, tty.columns, tty.rows);
  PutText(0, 0, message, kStatusFg, kStatusBg);
}

// ---------------------------------------------------------------------------
// [SECTION] Presenting
// ---------------------------------------------------------------------------

void ShowPicture(Clock::time_point now) {
  tty.dirty = false;
  tty.lastPresent = now;
  if (resized || !tty.layoutValid) {
    resized = 0;
    Layout();
    tty.textShown = !PictureTextMode();  // forces the mode's first full draw
  }
  const bool text = PictureTextMode();
  const bool modeChanged = text != tty.textShown;
  tty.textShown = text;
  if (text) {
    const bool tooSmall = tty.columns < kTextColumns || tty.rows < kTextRows;
    if (modeChanged || tooSmall != tty.tooSmall) ClearWanted();
    if (modeChanged && tty.pixels == TtyPixels::Kitty) tty.out += kKittyDeleteAll;
    tty.tooSmall = tooSmall;
    if (tooSmall) ShowTooSmall();
    else UpdateText();
    SendChangedCells();
    if (!tooSmall) PlaceTextCursor();
  } else {
    if (modeChanged) {
      ClearWanted();
      tty.out += "\x1b[?25l";
      if (PixelProtocol()) tty.out += "\x1b[0m\x1b[2J", std::fill(tty.shown.begin(), tty.shown.end(), TtyCell{' ', kBlank, kBlank});
    }
    UpdateGraphics(modeChanged);
    UpdateStatus();
    SendChangedCells();
  }
  Flush();
}

void FlushPicture(Clock::time_point now) {
  if (resized) tty.dirty = true;
  if (tty.dirty && now - tty.lastPresent >= kFrame) ShowPicture(now);
}

// ---------------------------------------------------------------------------
// [SECTION] Input
// ---------------------------------------------------------------------------

bool PointerPolling(Clock::time_point now) {
  return !PictureTextMode() && plat.mousePolls > 0 && now - plat.lastMousePoll < kPointerPolling;
}

// A click of Space or Tab: the button is down for the next mouse reading.
void Click(int bit) {
  tty.clickBits |= bit;
  tty.clickPoll = plat.mousePolls;
  plat.mouseButtons |= bit;
}

void EndClicks() {
  if (tty.clickBits && plat.mousePolls > tty.clickPoll) {
    plat.mouseButtons &= ~tty.clickBits;
    tty.clickBits = 0;
  }
}

void HandleEvent(const TtyEvent& e, Clock::time_point now) {
  switch (e.kind) {
    case TtyEventKind::None: break;
    case TtyEventKind::Break: plat.userBreak = 1; break;
    case TtyEventKind::Suspend: suspendAsked = 1; break;
    case TtyEventKind::Key:
      if (e.scanCode == 0 && e.character == ' ' && PointerPolling(now)) Click(kLeftButton);
      else if (e.character == '\t' && PointerPolling(now)) Click(kRightButton);
      else PushKey(e.character, e.scanCode);
      break;
    case TtyEventKind::Mouse: {
      int x, y;
      CellToPicture(e.column, e.row, x, y);
      plat.mouseX = std::clamp(x, plat.mouseLowX, plat.mouseHighX);
      plat.mouseY = std::clamp(y, plat.mouseLowY, plat.mouseHighY);
      if (e.button && !e.motion) {
        if (e.press) plat.mouseButtons |= e.button;
        else plat.mouseButtons &= ~e.button;
      }
      break;
    }
  }
}

// Parses what has come; an unfinished sequence waits for its Escape timeout.
void ParseInput(Clock::time_point now) {
  size_t start = 0;
  const bool atEnd = now - tty.lastInput >= kEscapeTimeout;
  while (start < tty.inputCount) {
    TtyEvent e{};
    const size_t used = ParseTerminalInput(tty.inputBytes + start, tty.inputCount - start, atEnd, e);
    if (used == 0) break;
    HandleEvent(e, now);
    start += used;
  }
  std::memmove(tty.inputBytes, tty.inputBytes + start, tty.inputCount - start);
  tty.inputCount -= start;
}

// Reads what the terminal has sent (waiting up to timeoutMs); true when
// something came.
bool ReadInput(int timeoutMs) {
  pollfd p{tty.input, POLLIN, 0};
  const int ready = poll(&p, 1, timeoutMs);
  if (ready <= 0) return false;
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL) && !(p.revents & POLLIN)) {
    tty.hangup = true;
    return false;
  }
  const ssize_t n = read(tty.input, tty.inputBytes + tty.inputCount, sizeof tty.inputBytes - tty.inputCount);
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
    tty.hangup = true;
    return false;
  }
  if (n < 0) return false;
  tty.inputCount += size_t(n);
  tty.lastInput = Clock::now();
  return true;
}

void HandleJobControl();

void TakeInput(int timeoutMs) {
  HandleJobControl();
  EndClicks();
  const bool came = tty.inputCount < sizeof tty.inputBytes && ReadInput(timeoutMs);
  if (came || tty.inputCount > 0) ParseInput(Clock::now());
  if (tty.hangup) plat.userBreak = 1;  // a closed terminal ends the program
}

// ---------------------------------------------------------------------------
// [SECTION] Giving the terminal back
// ---------------------------------------------------------------------------

void RestoreTerminal() {
  if (!tty.rawMode) return;
  tty.rawMode = false;
  (void)!write(tty.output, kRestoreSequence, sizeof kRestoreSequence - 1);
  tcsetattr(tty.input, TCSAFLUSH, &tty.saved);
}

// Keeps the terminal's settings as they are now and puts it in raw mode
// (bytes as they come, no echo, no signals from keys); false when it cannot.
bool EnterRawMode() {
  if (tcgetattr(tty.input, &tty.saved) != 0) return false;
  termios raw = tty.saved;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tty.rawMode = true;
  tcsetattr(tty.input, TCSAFLUSH, &raw);
  return true;
}

// Takes the terminal (again): raw mode, the alternate screen, mouse reports,
// the cursor hidden; the whole picture is painted anew.
void TakeTerminal() {
  if (!tty.rawMode) EnterRawMode();
  WriteAll(kEnterSequence, sizeof kEnterSequence - 1);
  tty.layoutValid = false;
  tty.inputCount = 0;  // a sequence cut by the stop is not finished later
  ShowPicture(Clock::now());
}

void OnSuspend(int);

// Ctrl-Z or SIGTSTP: the terminal is given back as at the end, then the
// process stops as the shell's job control expects; once continued, it
// takes the terminal back. A SIGCONT alone (after SIGSTOP) repaints.
void HandleJobControl() {
  if (suspendAsked) {
    suspendAsked = 0;
    Flush();
    RestoreTerminal();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);  // stops here until continued (at once when no shell waits on us)
    struct sigaction action{};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnSuspend;
    sigaction(SIGTSTP, &action, nullptr);
    continued = 1;
  }
  if (continued) {
    continued = 0;
    TakeTerminal();
  }
}

// A fatal signal: the terminal is given back, then the signal does its work.
void OnFatalSignal(int signal) {
  RestoreTerminal();
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// SIGTERM and SIGHUP end the program in order, as a user break does.
void OnEndSignal(int) { plat.userBreak = 1; }

void OnResize(int) { resized = 1; }
void OnSuspend(int) { suspendAsked = 1; }
void OnContinue(int) { continued = 1; }

void InstallSignals() {
  struct sigaction action{};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnFatalSignal;
  action.sa_flags = SA_RESETHAND;
  for (int s : kFatalSignals) sigaction(s, &action, nullptr);
  action.sa_flags = 0;
  action.sa_handler = OnEndSignal;
  for (int s : kEndSignals) sigaction(s, &action, nullptr);
  action.sa_handler = OnResize;
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
  action.sa_handler = OnContinue;
  sigaction(SIGCONT, &action, nullptr);
  action.sa_flags = 0;  // a blocking wait wakes up to stop
  action.sa_handler = OnSuspend;
  sigaction(SIGTSTP, &action, nullptr);
}

void RemoveSignals() {
  for (int s : kFatalSignals) signal(s, SIG_DFL);
  for (int s : kEndSignals) signal(s, SIG_DFL);
  for (int s : {SIGWINCH, SIGCONT, SIGTSTP}) signal(s, SIG_DFL);
}

// The text screen's written rows as plain text (after the terminal is back).
void PrintTextScreen() {
  int written = 0;
  for (int row = 0; row < kTextRows; ++row)
    for (const ConsoleCell& cell : Console().cells[row])
      if (cell.character != ' ' && cell.character != 0) written = row + 1;
  std::string text;
  for (int row = 0; row < written; ++row) {
    std::string line;
    for (const ConsoleCell& cell : Console().cells[row]) line += Cp437ToUtf8(cell.character);
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

// ---------------------------------------------------------------------------
// [SECTION] Entry points
// ---------------------------------------------------------------------------

// Asks the terminal what it can do (kTerminalQueries) and takes its replies
// until the device attributes come, or for a while; keys typed meanwhile
// stay for the input. The Linux console answers nothing else and would show
// the questions: it is not asked.
void AskTerminal() {
  const char* term = std::getenv("TERM");
  if (term && (std::strncmp(term, "linux", 5) == 0 || std::strcmp(term, "dumb") == 0)) return;
  WriteAll(kTerminalQueries, sizeof kTerminalQueries - 1);
  const auto deadline = Clock::now() + kQueryTimeout;
  uint8_t kept[sizeof tty.inputBytes];
  size_t keptCount = 0;
  while (!tty.replies.attributes && !tty.hangup) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || tty.inputCount == sizeof tty.inputBytes || !ReadInput(int(left))) break;
    size_t start = 0;
    while (start < tty.inputCount) {
      TtyEvent e{};
      const size_t used = ParseTerminalInput(tty.inputBytes + start, tty.inputCount - start, false, e);
      if (used == 0) break;
      if (!ParseTerminalReply(tty.inputBytes + start, used, tty.replies) && keptCount + used <= sizeof kept)
        std::memcpy(kept + keptCount, tty.inputBytes + start, used), keptCount += used;
      start += used;
    }
    std::memmove(tty.inputBytes, tty.inputBytes + start, tty.inputCount - start);
    tty.inputCount -= start;
  }
  // Keys typed first, then what is still unfinished.
  const size_t room = std::min(tty.inputCount, sizeof tty.inputBytes - keptCount);
  std::memmove(tty.inputBytes + keptCount, tty.inputBytes, room);
  std::memcpy(tty.inputBytes, kept, keptCount);
  tty.inputCount = keptCount + room;
}

bool TerminalAvailable() { return isatty(terminalInput) && isatty(terminalOutput); }

bool TerminalStart(std::string& error) {
  if (!TerminalAvailable()) {
    error = "--tty needs a terminal on standard input and output; run with --headless --snapshot FILE.png "
            "to draw a picture without one (see --help)";
    return false;
  }
  tty = TerminalState{};
  tty.input = terminalInput, tty.output = terminalOutput;
  InstallSignals();
  if (!EnterRawMode()) {
    error = std::string("cannot set up the terminal: ") + std::strerror(errno);
    RemoveSignals();
    return false;
  }
  // The questions go to the alternate screen: a terminal that shows one it
  // does not know shows it there, where the first picture covers it.
  WriteAll(kEnterSequence, sizeof kEnterSequence - 1);
  AskTerminal();
  DetectModes();
  // The bands drawn at rest are small: waking a pool of threads for each
  // costs more than it saves.
  chafa_set_n_threads(1);
  plat.mouseInstalled = true;
  tty.lastBell = Clock::now() - kBellInterval;
  tty.symbolMemo.assign(kSymbolMemoSize, TtySymbolMemo{});
  tty.symbolCanvases.assign(kStripCanvases, nullptr);
  ShowPicture(Clock::now());
  return true;
}

void TerminalStop() {
  FreeSymbolCanvases();
  Flush();
  RestoreTerminal();
  RemoveSignals();
  if (tty.reportAfterStop) PrintTextScreen();
}

void TerminalPump() {
  const auto now = Clock::now();
  if (now - tty.lastPump < kPumpInterval) return;
  tty.lastPump = now;
  TakeInput(0);
  FlushPicture(now);
}

void TerminalPresent() { tty.dirty = true; }

void TerminalWait(SteadyTime until, WakeOn wake) {
  for (;;) {
    const auto now = Clock::now();
    FlushPicture(now);
    if (now >= until || plat.userBreak || (wake != WakeOn::Time && !KeyBufferEmpty())) return;
    auto next = until;
    if (tty.dirty || resized) next = std::min(next, tty.lastPresent + kFrame);
    if (tty.inputCount > 0) next = std::min(next, tty.lastInput + kEscapeTimeout);
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    const int before = plat.mouseX + plat.mouseY * 1000 + plat.mouseButtons * 1000000;
    const uint16_t tail = KeyTail();
    TakeInput(int(std::clamp<int64_t>(ms, 1, 1000)));
    tty.lastPump = Clock::now();
    const bool event = KeyTail() != tail || before != plat.mouseX + plat.mouseY * 1000 + plat.mouseButtons * 1000000;
    if (event && wake == WakeOn::Event) return;
  }
}

void TerminalIdle() { TerminalWait(Clock::now() + kIdleWait, WakeOn::Key); }

void TerminalTone(int hertz) {
  if (hertz <= 0) return;
  const auto now = Clock::now();
  if (now - tty.lastBell < kBellInterval) return;
  tty.lastBell = now;
  tty.rungBell = true;
  WriteAll("\a", 1);
}

void TerminalWarpMouse(int, int) {}  // a terminal has no pointer to move

// The fatal report stays on the terminal until a fresh key; it is printed
// again once the terminal is given back, so it stays readable.
void TerminalHoldScreen() {
  tty.reportAfterStop = true;
  tty.layoutValid = false;  // whatever was written meanwhile is painted over
  ShowPicture(Clock::now());
  tty.inputCount = 0;
  while (ReadInput(0)) tty.inputCount = 0;  // typed before the report
  while (!plat.userBreak && !tty.hangup) {
    HandleJobControl();
    if (resized) ShowPicture(Clock::now());
    if (!ReadInput(int(kIdleWait.count()))) continue;
    // A key ends the hold; mouse reports do not.
    size_t start = 0;
    while (start < tty.inputCount) {
      TtyEvent e{};
      const size_t used = ParseTerminalInput(tty.inputBytes + start, tty.inputCount - start, true, e);
      if (e.kind == TtyEventKind::Key || e.kind == TtyEventKind::Break) return;
      if (e.kind == TtyEventKind::Suspend) suspendAsked = 1;
      start += used;
    }
    tty.inputCount = 0;
  }
}

const FrontendModule kTerminalModule = {
    kFrontendModuleVersion, sizeof(PlatformState), TerminalAvailable, TerminalStart, TerminalStop,     TerminalPump,
    TerminalPresent,        TerminalWait,          TerminalIdle,      TerminalTone,  TerminalWarpMouse, TerminalHoldScreen,
};

}  // namespace

extern "C" const FrontendModule* DayglobeTerminalModule() { return &kTerminalModule; }

void ChooseModes(TtyPixels offered, TtyColours named, const TtyReplies& replies, TtyPixels& pixels,
                 TtyColours& colours) {
  pixels = offered;
  if (replies.attributes && replies.sixel && offered == TtyPixels::Sextants) pixels = TtyPixels::Sixel;
  if (replies.attributes && !replies.sixel && offered == TtyPixels::Sixel) pixels = TtyPixels::Sextants;
  colours = named;
  if (replies.directColour) colours = TtyColours::True;
  else if (replies.palette256 && named == TtyColours::Indexed16) colours = TtyColours::Indexed256;
}

bool ParseTtyMode(const char* text, TtyPixels& pixels, TtyColours& colours, bool& havePixels, bool& haveColours) {
  havePixels = haveColours = false;
  if (!text) return false;
  std::string_view rest(text);
  while (!rest.empty()) {
    const size_t end = rest.find_first_of(", ");
    const std::string_view word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    for (const ModeWord& m : kModeWords) {
      if (word != m.word) continue;
      if (m.isPixels) pixels = m.pixels, havePixels = true;
      else colours = m.colours, haveColours = true;
    }
  }
  return havePixels || haveColours;
}

void FitPicture(int columns, int rows, int cellWidth, int cellHeight, int& column, int& row, int& width,
                int& height) {
  const double cellShape = cellWidth > 0 && cellHeight > 0 ? double(cellHeight) / cellWidth : 2.0;
  height = std::max(rows, 1);
  width = int(height * cellShape * kPictureAspect + 0.5);
  if (width > columns) {
    width = std::max(columns, 1);
    height = std::max(1, int(width / (cellShape * kPictureAspect) + 0.5));
  }
  column = (columns - width) / 2;
  row = (rows - height) / 2;
}

void CellToPicture(int column, int row, int& x, int& y) {
  const int cx = column - 1 - tty.pictureColumn, cy = row - 1 - tty.pictureRow;
  x = std::clamp((2 * cx + 1) * kPictureWidth / (2 * tty.pictureColumns), 0, kPictureWidth - 1);
  y = std::clamp((2 * cy + 1) * kPictureHeight / (2 * tty.pictureRows), 0, kPictureHeight - 1);
  if (cx < 0) x = 0;
  if (cy < 0) y = 0;
}

void AppendColour(std::string& out, TtyColours colours, bool foreground, uint32_t rgb) {
  char code[32];
  switch (colours) {
    case TtyColours::True:
      std::snprintf(code, sizeof code, "\x1b[%d;2;%d;%d;%dm", foreground ? 38 : 48, Channel(rgb, 16), Channel(rgb, 8),
                    Channel(rgb, 0));
      break;
    case TtyColours::Indexed256:
      std::snprintf(code, sizeof code, "\x1b[%d;5;%dm", foreground ? 38 : 48, Nearest256(rgb));
      break;
    case TtyColours::Indexed16: {
      const int c = Nearest16(rgb);
      std::snprintf(code, sizeof code, "\x1b[%dm", (foreground ? 30 : 40) + (c & 7) + (c >= 8 ? 60 : 0));
      break;
    }
  }
  out += code;
}
