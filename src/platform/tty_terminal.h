// Terminal frontend: the picture drawn by libchafa (a pixel protocol, or
// block and sextant symbols), the text screen as terminal text, keys and
// mouse from the terminal's bytes, the bell, and giving the terminal back.
// Built as the module dayglobe-tty.so; this is its state record.
#pragma once
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/tty_keys.h"

struct ChafaCanvas;

// How the picture reaches the terminal.
enum class TtyPixels : uint8_t { Sextants, Halves, Sixel, Kitty, Iterm2 };
// How many colours the terminal takes.
enum class TtyColours : uint8_t { True, Indexed256, Indexed16 };

// One terminal cell as drawn.
struct TtyCell {
  uint32_t symbol;     // Unicode character; 0 for a cell an image covers, kUnknownSymbol never drawn
  uint32_t fg, bg;     // 0xRRGGBB
  bool operator==(const TtyCell&) const = default;
};

constexpr uint32_t kUnknownSymbol = 0xFFFFFFFFu;  // what the terminal shows is not known (redraw)

// A cell's symbol as libchafa chose it for the cell's pixels, kept by their
// hashes (two independent 64-bit hashes: a false match is never seen).
struct TtySymbolMemo {
  uint64_t key = 0, check = 0;  // the pixels' hashes; check 0: empty
  TtyCell cell{};               // the symbol and colours drawn for them
};

// A picture cell whose symbol libchafa is to choose.
struct TtyPendingCell {
  int row, column;         // picture cell, from 0
  uint64_t key, check;     // its pixels' hashes
  TtySymbolMemo* memo;     // the memo entry for them
};

struct TerminalState {
  // Terminal
  int input = 0, output = 1;          // file descriptors
  bool rawMode = false;               // the saved settings are to be restored
  termios saved{};                    // settings before the start
  int columns = 80, rows = 24;        // terminal size in cells
  int cellWidth = 0, cellHeight = 0;  // cell size in pixels, 0 unknown
  TtyPixels pixels = TtyPixels::Sextants;  // how the picture is drawn in cells or images
  TtyColours colours = TtyColours::True;   // the colours the terminal takes
  TtyReplies replies;                      // what it answered at the start

  // Picture placement (cells) and its scaled pixels
  int pictureColumn = 0, pictureRow = 0;        // top-left cell, from 0
  int pictureColumns = 1, pictureRows = 1;      // size in cells
  int scaledWidth = 8, scaledHeight = 8;        // the picture scaled for chafa, pixels
  int cellPixelsX = 8, cellPixelsY = 8;         // scaled pixels per cell
  int imageBandRows = 4;                        // cell rows of each image of a pixel protocol
  std::vector<uint32_t> picture;                // 640x350 0xFFRRGGBB from the picture hooks, as drawn
  std::vector<uint32_t> fresh;                  // rows just rendered, to compare with it
  std::vector<uint32_t> scaled;                 // scaledWidth x scaledHeight
  // The scaling's tables: scaled pixel x is the mean of picture columns
  // columnFirst[x] .. + columnCount[x] - 1, and likewise for rows; picture
  // column x is read by the cells from cellColumnFirst[x] to cellColumnLast[x]
  // (picture cells, from 0; last < first: none), and likewise for rows.
  std::vector<uint16_t> columnFirst, columnCount, rowFirst, rowCount;
  std::vector<int16_t> cellColumnFirst, cellColumnLast, cellRowFirst, cellRowLast;
  std::vector<uint8_t> cellDirty;               // pictureColumns x pictureRows: the picture under it changed
  std::vector<ChafaCanvas*> symbolCanvases;     // one cell row high, 8, 16, .. 128 cells wide, made at first use
  std::vector<uint32_t> strip;                  // the cells' pixels for libchafa, side by side
  std::vector<TtyPendingCell> pending;          // ... the cells they are
  int pendingCount = 0;                         // ... how many
  std::vector<TtySymbolMemo> symbolMemo;        // symbols chosen before, by the cell's pixels (direct-mapped)

  // Cells: what the screen should show and what the terminal shows
  std::vector<TtyCell> wanted, shown;           // columns x rows
  bool layoutValid = false;                     // placement fits the current size
  bool textShown = false;                       // the text screen is on the terminal
  bool tooSmall = false;                        // the text screen does not fit: the message is shown
  char title[160] = {};                         // the terminal title last set

  // Presenting
  bool dirty = true;                            // something may have changed since the last present
  std::chrono::steady_clock::time_point lastPresent{};  // when a picture was last presented
  std::chrono::steady_clock::time_point lastPump{};     // when the input was last pumped
  std::string out;                              // bytes to write at the end of a present
  long long bytesSent = 0;                      // to the terminal since the start

  // Input
  uint8_t inputBytes[256] = {};                 // read, not yet parsed
  size_t inputCount = 0;                        // bytes in inputBytes
  std::chrono::steady_clock::time_point lastInput{};  // when the last bytes came (Escape timeout)
  int clickBits = 0;                            // Space/Tab clicks shown to the mouse reader
  long clickPoll = 0;                           // ... since this many mouse readings
  bool hangup = false;                          // the terminal went away

  // Bell
  std::chrono::steady_clock::time_point lastBell{};
  bool rungBell = false;                        // the bell has rung at least once
  bool reportAfterStop = false;                 // print the text screen once the terminal is given back
};

// The terminal frontend state.
extern TerminalState tty;

// The terminal module's record (linked into tests in place of the module).
extern "C" const FrontendModule* DayglobeTerminalModule();

// The terminal the next start takes (standard input and output unless a
// test gives a pseudo-terminal).
void UseTerminalFiles(int input, int output);

// Reads a forced mode from the words of text (DAYGLOBE_TTY): "sextants",
// "halves", "sixel", "kitty", "iterm2" and "truecolor", "256", "16";
// unknown words are ignored. Returns false when it holds none.
bool ParseTtyMode(const char* text, TtyPixels& pixels, TtyColours& colours, bool& havePixels, bool& haveColours);

// The modes for a terminal: the pixel protocol its entry in libchafa's
// database offers and the colours its environment names (COLORTERM, TERM),
// taken further by what it answered: sixel where its device attributes list
// it (and not where they do not), direct colour or 256 colours where it
// kept a 24-bit colour or has a colour 255. Never fewer colours than named.
void ChooseModes(TtyPixels offered, TtyColours named, const TtyReplies& replies, TtyPixels& pixels,
                 TtyColours& colours);

// The picture's cells for a terminal: the largest 4:3 box (by the cells'
// pixel shape, 1:2 when unknown) in columns x rows, centred.
void FitPicture(int columns, int rows, int cellWidth, int cellHeight, int& column, int& row, int& width,
                int& height);

// The 640x350 picture point under terminal cell (column, row), from 1,
// through the picture's placement (clamped to the picture).
void CellToPicture(int column, int row, int& x, int& y);

// The escape sequence that sets colours for a colour depth (foreground or
// background), appended to out.
void AppendColour(std::string& out, TtyColours colours, bool foreground, uint32_t rgb);
