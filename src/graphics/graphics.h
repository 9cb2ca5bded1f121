// Graphics device: the two-page, four-plane 640x350 16-colour screen, its
// drawing state, palette, page switching and whole-page operations.
// graphics/ alone knows the plane layout; everything else passes
// coordinates and colour numbers.
#pragma once
#include <cstdint>
#include <string>

constexpr int kPlaneBytes = 32768;   // every plane is 32 KB of addressable memory
constexpr int kPaletteSize = 17;     // 16 colour entries and the border
constexpr uint8_t kAllPlanes = 15;     // plane bits (planeMask, comparePlanes, planes arguments): all four
constexpr uint8_t kDayNightPlane = 8;  // plane bits: plane 3 alone, the day/night plane
// A byte times this repeats it in every byte of a 64-bit word (word-at-a-time loops).
constexpr uint64_t kEveryByte = 0x0101010101010101u;

// A palette: the 6-bit EGA colour of each of the 16 colours, then the border.
using Palette = uint8_t[kPaletteSize];

// combineMode: how a drawn pixel meets the page (the function-select codes).
constexpr uint8_t kCombineReplace = 0;
constexpr uint8_t kCombineAnd = 8;
constexpr uint8_t kCombineOr = 16;
constexpr uint8_t kCombineXor = 24;

// SetCombineMode's argument: XOR, or (any other value) replace.
constexpr int kChooseReplace = 0;
constexpr int kChooseXor = 2;

// SetDrawMode's arguments that leave the mode or the colour as it is.
constexpr int kKeepMode = 255;
constexpr int kKeepColour = 255;

// textBackground: characters are drawn without a background.
constexpr uint8_t kNoBackground = 255;

// SwitchScreen's flags, one bit each.
constexpr int kScreenText = 0;            // all bits clear: the text console
constexpr int kScreenGraphics = 1;        // bit 0: graphics (clear: text console)
constexpr int kScreenDrawPage1 = 2;       // bit 1: draw into page 1 (clear: page 0)
constexpr int kScreenShowPage1 = 4;       // bit 2: show page 1 (clear: page 0)
constexpr int kScreenResetDayNight = 8;   // bits 3, 4 (either): clear the day/night plane
constexpr int kScreenResetDayNightToo = 16;  //   (plane 3) of the drawing page

// The emulated adapter: its two pages of four planes, the drawing state and
// the main program's screen-switch state.
struct GraphicsDevice {
  // Frame buffer
  uint8_t planes[2][4][kPlaneBytes];  // page, plane, byte
  int16_t maxX, maxY;                 // 639, 349
  uint16_t pageLastByte;              // 27999
  uint16_t rowOffset[350];            // 80 * y
  uint8_t drawPage, shownPage;        // 0 or 1
  bool textMode;                      // the adapter is in the 80x25 text mode

  // Drawing state
  uint8_t drawColour;                 // 0..15
  uint8_t planeMask;                  // low 4 bits: planes drawing may change
  uint8_t combineMode;                // kCombineReplace, kCombineAnd, kCombineOr, kCombineXor
  uint8_t textBackground;             // 0..15, other values (kNoBackground): none
  uint8_t fontIndex;                  // 0..3
  uint8_t comparePlanes;              // planes a colour test looks at

  // State put into force (what the adapter's registers hold)
  uint8_t activeColour;               // set/reset: the colour every write uses
  uint8_t activeMode;                 // function select: the combine function of every write
  uint8_t activeMask;                 // map mask: the planes every write changes

  // Device state
  bool firstModeSet = true;           // no graphics mode set yet (the first one clears video memory)
  Palette loadedPalette;              // what the palette registers hold

  // Fonts
  const uint8_t* fontData[4];         // glyphs of each font, null until fetched
  bool romFontsPending = true;        // built-in character sets not yet looked up

  // Main-program screen switch state
  bool graphicsActive;                // the graphics screen is up (false: the text console)
  bool pagesRecorded;                 // SwitchScreen saves the picture in page 1 around text episodes
  bool fullColourMap;                 // the map uses all four planes; the day/night plane is left alone
};

// The graphics device.
extern GraphicsDevice gd;

// Palettes
extern Palette screenPalette;              // the palette in force (edited by the colour editor)
extern const Palette kStartupPalette;      // colours 8..15 look like 0..7
extern const Palette kStandardPalette;     // 0..7 and 56..63, border 0
extern const Palette kInitialScreenPalette;  // screenPalette at start: the night and day shades
extern const Palette kAdapterDefaultPalette;  // what a mode set installs

// [SECTION] Modes, pages and palette
// Before start-up: the screen layout, the text mode with the adapter's
// default palette, and the mouse probed once.
void InitGraphicsUnit();
// The screen layout again and the drawing state's defaults (colour 15, all
// planes, replace, font 0, no mode set yet); the screen is not touched.
void SetGraphicsDefaults();
// The 640x350 16-colour mode: both pages cleared unless keepVideoMemory
// (never on the first mode set), the adapter's default palette, ResetDrawState.
void SetGraphicsMode(bool keepVideoMemory);
// The drawing state and the adapter's write registers to their defaults:
// colour 15, all planes, replace, background 0.
void ResetDrawState();
// The 80x25 text mode: page 0 holds the text screen, the default palette is
// loaded and the console is cleared.
void SetTextMode();
// Page draw (1, else 0) becomes the drawing page, page show (1, else 0) is displayed.
void SelectPages(int show, int draw);
// Loads the 16 colour entries and the border from a kPaletteSize-byte table.
void LoadPalette(const uint8_t* table);
// combineMode := mode when it is a kCombine value, drawColour := colour when
// 0..15 (kKeepMode / kKeepColour leave them), then puts the state into force.
void SetDrawMode(int mode, int colour);
// Combines colour under mode (as SetDrawMode) into every pixel of the drawing
// page on the planes in planes instead of planeMask.
void FillPage(int colour, int planes, int mode);
// Copies the planes in planes of page fromPage to page toPage.
void CopyPage(int fromPage, int toPage, int planes);
// Every pixel of page takes colour's bit in each plane of planes.
void FillPageColour(int page, int colour, int planes);
// Every pixel of colour from (all four planes) on the drawing page is
// combined with colour to under combineMode.
void ReplaceColour(int from, int to);
// One colour change of ReplaceColours.
struct ColourChange {
  int from;  // the colour replaced (all four planes compared)
  int to;    // the colour combined into its pixels under combineMode
};
// The changes of changes[0..count) one after another, as that many
// ReplaceColour calls, in a single walk over the page.
void ReplaceColours(const ColourChange* changes, int count);
// kChooseXor: XOR, anything else: replace; then SetDrawMode(kKeepMode, kKeepColour).
void SetCombineMode(int mode);
// What a screen switch takes from the program's settings.
struct ScreenSettings {
  bool keepVideoMemory;  // the mode set on the way back from text keeps video memory
  bool dayLit;           // a day/night reset lights the whole plane (LIGHT)
};
// To the text console or the graphics screen with the pages and day/night
// reset that the kScreen flags ask for; loads screenPalette and leaves
// planeMask 8 (the day/night plane) in graphics.
void SwitchScreen(int flags, ScreenSettings screen);
// The day/night plane (planeMask) of the drawing page all lit when lit,
// else all dark; a map with colours of its own keeps its plane 3.
void ResetDayNightPlane(bool lit);

// Tells the frontend when drawing into page may change what is on display.
void MarkShownPage(int page);

// [SECTION] Primitives (all clip to the screen)
// Writes pixel (x, y) with the state already in force (callers put it in force).
void PlotPixel(int16_t x, int16_t y);
// Puts drawColour and combineMode into force, then writes pixel (x, y).
void PlotPixelDirect(int16_t x, int16_t y);
// The straight line from (x1, y1) to (x2, y2), both end points included.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// The outline of the axis-aligned ellipse round (cx, cy) with radii rx, ry >= 0,
// each pixel written once.
void DrawEllipse(int16_t cx, int16_t cy, int16_t rx, int16_t ry);
// Pixels x1..x2 (either order) of row y.
void DrawSpan(int16_t x1, int16_t y, int16_t x2);
// A span of DrawSpans: pixels x1..x2 (either order) of row y.
struct Span {
  int16_t x1, y, x2;
};
// The spans in order, the same as DrawSpan for each, with the state put into force once.
void DrawSpans(const Span* spans, int count);
// Pixel (x, y) of the drawing page has colour's bit in every plane of comparePlanes.
bool PixelMatches(int16_t x, int16_t y, int colour);
// Plots in colour, as PlotPixelDirect would one by one, the pixels of row y
// from x1 to x2 (of the count columns xs from y1 to y2, row by row) that
// match colour a or b in the compared planes, a byte at a time. False when
// none matched, which leaves the drawing colour as it was.
bool PlotMatchingSpan(int16_t x1, int16_t y, int16_t x2, int a, int b, int colour);
// The same down the count columns xs, rows y1..y2.
bool PlotMatchingColumns(const int16_t* xs, int count, int16_t y1, int16_t y2, int a, int b, int colour);
// The one-pixel frame round the screen, in the current drawing state.
void DrawScreenFrame();
// Colour of pixel (x, y) of a page (all four planes), for tests and pictures.
int PixelColour(int page, int x, int y);

// [SECTION] Fonts and text
// Draws at most 255 characters of text in font fontIndex and drawColour (on
// textBackground unless kNoBackground), the first cell's top-left at (x, y),
// 8 pixels a character; logs the string for --log.
void DrawText(int16_t x, int16_t y, const char* text, int length);
// The same for a whole string.
void DrawText(int16_t x, int16_t y, const std::string& text);
// Rows per glyph of font 0..3.
int FontHeight(int fontIndex);
// The glyph rows of character c in font index (loading the font on first use).
const uint8_t* FontGlyph(int fontIndex, uint8_t c);

// Rows per glyph and file name of each font.
struct FontInfo {
  int rows;              // rows per glyph
  const char* fileName;  // the font file looked for when the font is first used
};
extern const FontInfo kFontTable[4];
// Built-in character sets of the adapter (generated from the shipped fonts).
extern const uint8_t kRomFont8x14[256 * 14];
extern const uint8_t kRomFont8x8[256 * 8];
struct DataFile;
// Reads font index from an open record file into its memory and closes the
// file (errors 100 and 203 as the file loader reports them).
void LoadFontRecords(DataFile& file, int fontIndex);

// [SECTION] Flood fill
// Fills the 4-connected region round (x, y) of pixels that are 0 in every
// plane of comparePlanes with drawColour under combineMode on planeMask, each
// pixel once; nothing when (x, y) is off screen or not such a pixel; error
// 202 when the seed stack overflows.
void FloodFill(int16_t x, int16_t y);

// [SECTION] Pictures: what the monitor shows, as palette indices per pixel
// (640x350) plus the 16 RGB colours of the palette in force.
void RenderShownPicture(uint8_t* indices640x350, uint32_t* rgb16);
// Rows first..last of what the monitor shows as palette indices, 640 a row
// (the text screen in the 8x14 character set, without the cursor).
void RenderShownRows(int first, int last, uint8_t* indices);
// Installs the picture hooks through which the frontends show the screen.
void InstallPictureSource();
// RGB (0xRRGGBB) of a 6-bit EGA colour value.
uint32_t EgaColourRgb(uint8_t value);
