// Graphics device: modes, pages, palette, drawing state, whole-page operations and the screen switch.
#include <algorithm>
#include <cstring>

#include "graphics/adapter.h"
#include "graphics/graphics.h"
#include "graphics/pointer.h"
#include "platform/platform.h"

GraphicsDevice gd;

// [SECTION] Palettes (16 colour entries, then the border)

const Palette kInitialScreenPalette = {4,  1,  16, 2, 0,  62, 9, 63,   //
                                       60, 57, 2,  58, 63, 62, 1, 63,  //
                                       0};
const Palette kStartupPalette = {0, 1, 16, 2, 0, 6, 2, 0,  //
                                 0, 1, 16, 2, 0, 6, 2, 0,  //
                                 0};
const Palette kStandardPalette = {0,  1,  2,  3,  4,  5,  6,  7,   //
                                  56, 57, 58, 59, 60, 61, 62, 63,  //
                                  0};
// The EGA's own palette after a mode set (colour 6 is brown).
const Palette kAdapterDefaultPalette = {0,  1,  2,  3,  4,  5,  20, 7,   //
                                        56, 57, 58, 59, 60, 61, 62, 63,  //
                                        0};
// The palette in force starts as kInitialScreenPalette (copied before main).
Palette screenPalette;
[[maybe_unused]] static const bool screenPaletteStarted =
    (std::memcpy(screenPalette, kInitialScreenPalette, sizeof screenPalette), true);

// [SECTION] Modes and pages

// Screen layout: size, last picture byte, row offsets, both pages 0.
static void SetScreenLayout() {
  gd.maxX = 639;
  gd.maxY = 349;
  gd.pageLastByte = 27999;
  const int rowBytes = (gd.maxX + 1) / 8;
  for (int y = 0; y <= gd.maxY; ++y) gd.rowOffset[y] = static_cast<uint16_t>(y * rowBytes);
  gd.drawPage = 0;
  gd.shownPage = 0;
}

// Something happened that the monitor may show.
void MarkShownPage(int page) {
  if (!gd.textMode && page == gd.shownPage) VideoChanged();
}

void InitGraphicsUnit() {
  // The machine starts in the text mode with the adapter's default palette.
  SetScreenLayout();
  gd.textMode = true;
  std::memcpy(gd.loadedPalette, kAdapterDefaultPalette, sizeof gd.loadedPalette);
  InitPointer();
  InstallPictureSource();
}

void SetGraphicsDefaults() {
  SetScreenLayout();
  gd.textBackground = 0;
  gd.drawColour = 15;
  gd.planeMask = kAllPlanes;
  gd.combineMode = 0;
  gd.fontIndex = 0;
  gd.firstModeSet = true;
}

void SetGraphicsMode(bool keepVideoMemory) {
  SetScreenLayout();
  const bool keep = !gd.firstModeSet && keepVideoMemory;
  if (!keep) std::memset(gd.planes, 0, sizeof gd.planes);
  gd.textMode = false;
  std::memcpy(gd.loadedPalette, kAdapterDefaultPalette, kPaletteSize);
  gd.comparePlanes = kAllPlanes;
  ResetDrawState();
  gd.firstModeSet = false;
  VideoChanged();
}

void ResetDrawState() {
  gd.textBackground = 0;
  gd.drawColour = 15;
  gd.planeMask = kAllPlanes;
  gd.combineMode = 0;
  gd.activeColour = 15;
  gd.activeMode = 0;
  gd.activeMask = 15;
}

void SetTextMode() {
  // The text screen, its attributes and its character set take over page 0:
  // characters in plane 0, attributes in plane 1, glyphs in plane 2.
  std::memset(gd.planes[0][0], ' ', kPlaneBytes);
  std::memset(gd.planes[0][1], 0x07, kPlaneBytes);
  std::memset(gd.planes[0][2], 0, kPlaneBytes);
  std::memset(gd.planes[0][3], 0, kPlaneBytes);
  for (int c = 0; c < 256; ++c)
    std::memcpy(&gd.planes[0][2][c * 32], &kRomFont8x14[c * 14], 14);
  // A mode set loads the adapter's default palette.
  std::memcpy(gd.loadedPalette, kAdapterDefaultPalette, sizeof gd.loadedPalette);
  gd.textMode = true;
  ConsoleClear();
  VideoChanged();
}

void SelectPages(int show, int draw) {
  gd.drawPage = draw == 1 ? 1 : 0;
  gd.shownPage = show == 1 ? 1 : 0;
  VideoChanged();
}

void LoadPalette(const uint8_t* table) {
  std::memcpy(gd.loadedPalette, table, kPaletteSize);
  VideoChanged();
}

// [SECTION] Drawing state

void SetDrawMode(int mode, int colour) {
  if (mode == kCombineReplace || mode == kCombineAnd || mode == kCombineOr || mode == kCombineXor)
    gd.combineMode = static_cast<uint8_t>(mode);
  if (colour >= 0 && colour <= 15) gd.drawColour = static_cast<uint8_t>(colour);
  gd.activeMode = gd.combineMode;
  gd.activeColour = gd.drawColour;
  gd.activeMask = gd.planeMask & 15;
  MarkShownPage(gd.drawPage);
}

void SetCombineMode(int mode) {
  gd.combineMode = mode == kChooseXor ? kCombineXor : kCombineReplace;
  SetDrawMode(kKeepMode, kKeepColour);
}

// [SECTION] Whole-page operations (a byte of all selected planes at a time)

void FillPage(int colour, int planes, int mode) {
  SetDrawMode(mode, colour);
  const uint8_t mask = planes & 15;
  for (int k = 0; k < 4; ++k) {
    if (!(mask & (1 << k))) continue;
    uint8_t* p = gd.planes[gd.drawPage][k];
    const uint8_t c = (gd.activeColour >> k) & 1 ? 0xFF : 0x00;
    const int n = gd.pageLastByte + 1;
    switch (gd.activeMode) {
      case kCombineAnd: for (int i = 0; i < n; ++i) p[i] &= c; break;
      case kCombineOr: for (int i = 0; i < n; ++i) p[i] |= c; break;
      case kCombineXor: for (int i = 0; i < n; ++i) p[i] ^= c; break;
      default: std::memset(p, c, n); break;
    }
  }
  gd.activeMask = gd.planeMask & 15;
}

void CopyPage(int fromPage, int toPage, int planes) {
  const int from = fromPage & 1, to = toPage & 1;
  for (int k = 0; k < 4; ++k)
    if (planes & (1 << k)) std::memcpy(gd.planes[to][k], gd.planes[from][k], gd.pageLastByte + 1);
  MarkShownPage(to);
}

void FillPageColour(int page, int colour, int planes) {
  const int p = page & 1;
  for (int k = 0; k < 4; ++k)
    if (planes & (1 << k)) std::memset(gd.planes[p][k], (colour >> k) & 1 ? 0xFF : 0x00, gd.pageLastByte + 1);
  MarkShownPage(p);
}

void ReplaceColour(int from, int to) {
  const ColourChange change{from, to};
  ReplaceColours(&change, 1);
}

namespace {

// A colour that ReplaceColours changes: the planes' bytes that pick out its
// pixels and the bytes of the colour they take.
struct MappedColour {
  uint8_t invert[4];  // per plane: NOT the colour's bit, spread over the byte
  uint8_t set[4];     // per plane: the new colour's bit, spread
};

// The colours of sources[0..n) (N of them when N > 0) take their new colours
// in the drawing page, each pixel judged by the colour it had before. The
// sources and the plane pointers are held in locals: a plane byte written
// may alias any memory, which would make the compiler read them again after
// every write.
template <int N>
void RecolourPage(const MappedColour* sources, int n) {
  constexpr int kMost = 16;
  const int count = N > 0 ? N : n;
  PlaneVector invert[N > 0 ? N : kMost][4], set[N > 0 ? N : kMost][4];
  for (int c = 0; c < count; ++c)
    for (int k = 0; k < 4; ++k) {
      invert[c][k] = PlaneVector{} + sources[c].invert[k];
      set[c][k] = PlaneVector{} + sources[c].set[k];
    }
  uint8_t* plane[4];
  for (int k = 0; k < 4; ++k) plane[k] = gd.planes[gd.drawPage][k];
  uint8_t* const p0 = plane[0];
  uint8_t* const p1 = plane[1];
  uint8_t* const p2 = plane[2];
  uint8_t* const p3 = plane[3];
  const int bytes = gd.pageLastByte + 1;
  int offset = 0;
  for (; offset + kPlaneVectorBytes <= bytes; offset += kPlaneVectorBytes) {
    PlaneVector b0, b1, b2, b3;
    std::memcpy(&b0, p0 + offset, kPlaneVectorBytes);
    std::memcpy(&b1, p1 + offset, kPlaneVectorBytes);
    std::memcpy(&b2, p2 + offset, kPlaneVectorBytes);
    std::memcpy(&b3, p3 + offset, kPlaneVectorBytes);
    PlaneVector any = {}, d0 = {}, d1 = {}, d2 = {}, d3 = {};
#pragma GCC unroll 2
    for (int c = 0; c < count; ++c) {
      const PlaneVector m = (b0 ^ invert[c][0]) & (b1 ^ invert[c][1]) & (b2 ^ invert[c][2]) & (b3 ^ invert[c][3]);
      any |= m;
      d0 |= m & set[c][0];
      d1 |= m & set[c][1];
      d2 |= m & set[c][2];
      d3 |= m & set[c][3];
    }
    b0 = (b0 & ~any) | d0;
    b1 = (b1 & ~any) | d1;
    b2 = (b2 & ~any) | d2;
    b3 = (b3 & ~any) | d3;
    std::memcpy(p0 + offset, &b0, kPlaneVectorBytes);
    std::memcpy(p1 + offset, &b1, kPlaneVectorBytes);
    std::memcpy(p2 + offset, &b2, kPlaneVectorBytes);
    std::memcpy(p3 + offset, &b3, kPlaneVectorBytes);
  }
  for (; offset < bytes; ++offset) {
    uint8_t any = 0, d[4] = {};
    for (int c = 0; c < count; ++c) {
      uint8_t m = 0xFF;
      for (int k = 0; k < 4; ++k) m &= plane[k][offset] ^ sources[c].invert[k];
      any |= m;
      for (int k = 0; k < 4; ++k) d[k] |= m & sources[c].set[k];
    }
    for (int k = 0; k < 4; ++k) plane[k][offset] = static_cast<uint8_t>((plane[k][offset] & ~any) | d[k]);
  }
}

}  // namespace

void ReplaceColours(const ColourChange* changes, int count) {
  // Each change compares all four planes, so it turns one whole colour into
  // another: together, in order, the changes map each of the 16 colours to
  // one colour. That map is worked out first and then applied to every
  // pixel in a single walk, which gives what the passes one after another
  // would (a pixel one change wrote can match the next).
  constexpr int kColours = 16;
  uint8_t mapped[kColours];
  for (int c = 0; c < kColours; ++c) mapped[c] = static_cast<uint8_t>(c);
  for (int i = 0; i < count; ++i) {
    const uint8_t from = static_cast<uint8_t>(changes[i].from & 15);
    const PlaneWrite w = MakePlaneWrite(gd.drawPage, static_cast<uint8_t>(changes[i].to & 15), gd.combineMode, 15);
    uint8_t result = 0;  // the write's colour on a pixel of colour from
    for (int k = 0; k < 4; ++k) {
      const uint8_t b = (from >> k) & 1 ? 0xFF : 0x00;
      result |= static_cast<uint8_t>((((b & w.keep[k]) ^ w.flip[k]) & 1) << k);
    }
    for (int c = 0; c < kColours; ++c)
      if (mapped[c] == from) mapped[c] = result;
  }
  MappedColour sources[kColours];
  int n = 0;
  for (int c = 0; c < kColours; ++c) {
    if (mapped[c] == c) continue;
    for (int k = 0; k < 4; ++k) {
      sources[n].invert[k] = (c >> k) & 1 ? 0x00 : 0xFF;
      sources[n].set[k] = (mapped[c] >> k) & 1 ? 0xFF : 0x00;
    }
    ++n;
  }
  switch (n) {
    case 0: break;
    case 1: RecolourPage<1>(sources, n); break;
    case 2: RecolourPage<2>(sources, n); break;
    default: RecolourPage<0>(sources, n); break;
  }
  MarkShownPage(gd.drawPage);
}

// [SECTION] The main program's screen switch

void ResetDayNightPlane(bool lit) {
  if (!gd.fullColourMap) FillPage(lit ? 15 : 0, gd.planeMask, 0);
}

void SwitchScreen(int flags, ScreenSettings screen) {
  if (!(flags & kScreenGraphics)) {
    if (gd.pagesRecorded && gd.shownPage == 0) CopyPage(0, 1, kAllPlanes);
    SetTextMode();
    gd.graphicsActive = false;
    return;
  }
  if (!gd.graphicsActive) {
    SetGraphicsMode(screen.keepVideoMemory);
    SelectPages(1, 0);
    LoadPalette(screenPalette);
    if (gd.pagesRecorded) CopyPage(1, 0, kAllPlanes);
  }
  gd.drawPage = (flags & kScreenDrawPage1) ? 1 : 0;
  gd.shownPage = (flags & kScreenShowPage1) ? 1 : 0;
  SelectPages(gd.shownPage, gd.drawPage);
  LoadPalette(screenPalette);
  gd.planeMask = kDayNightPlane;
  if (flags & (kScreenResetDayNight | kScreenResetDayNightToo)) ResetDayNightPlane(screen.dayLit);
  gd.graphicsActive = true;
}

// [SECTION] Pictures

uint32_t EgaColourRgb(uint8_t value) {
  // Each gun: two-thirds bit (0..2) and one-third bit (3..5).
  static const uint8_t kLevel[4] = {0x00, 0x55, 0xAA, 0xFF};
  auto gun = [value](int strong, int weak) {
    return kLevel[((value >> strong) & 1) * 2 + ((value >> weak) & 1)];
  };
  return static_cast<uint32_t>(gun(2, 5)) << 16 | static_cast<uint32_t>(gun(1, 4)) << 8 | gun(0, 3);
}

int PixelColour(int page, int x, int y) {
  const int offset = y * 80 + x / 8;
  const int bit = 7 - (x & 7);
  int c = 0;
  for (int k = 0; k < 4; ++k) c |= ((gd.planes[page & 1][k][offset] >> bit) & 1) << k;
  return c;
}

void RenderShownPicture(uint8_t* indices, uint32_t* rgb16) {
  for (int c = 0; c < 16; ++c) rgb16[c] = EgaColourRgb(gd.loadedPalette[c] & 63);
  RenderShownRows(0, 349, indices);
}
