// Colour sets: feature names, colour letters, the overview palette and the
// CSET palette editor on the text console.
#include "config/colours.h"

#include <string>

#include "graphics/graphics.h"
#include "platform/platform.h"

const char* const featureNames[kFeatureCount] = {
    "pltcl bdy ",  // 0
    "ocean     ",  // 1
    "land      ",  // 2
    "land/water",  // 3
    "text b/f  ",  // 4
    "aux text  ",  // 5
    "LL Lines  ",  // 6
    "frame     ",  // 7
};

const ColourLetter colourLetters[kColourLetterCount] = {
    {'r', 0x20}, {'g', 0x10}, {'b', 0x08}, {'R', 0x04}, {'G', 0x02}, {'B', 0x01},
};

const Palette overviewPalette = {
    60, 57, 2, 58, 0, 62, 1, 63,  // entries 0..7
    0, 62, 0, 60, 0, 62, 0, 63,   // entries 8..15
    0,                            // border
};

namespace {

constexpr uint8_t kEditorAttribute = 0x4C;   // light red on red: the "text b/f" shades
constexpr uint8_t kSwatchAttribute = 0x40;   // red background, foreground = the entry shown
constexpr char kFullBlock = static_cast<char>(219);
constexpr size_t kChangeLineLength = 20;
constexpr int kIndexCap = 1000;              // digits beyond this cannot bring the index back to 0..15

// Six characters: the letter of each colour bit set in value, a blank where not.
std::string LetterForm(uint8_t value) {
  std::string text;
  for (const ColourLetter& c : colourLetters) text += (value & c.bit) ? c.letter : ' ';
  return text;
}

void ShowColourTable() {
  ConsoleSetAttribute(kEditorAttribute);
  ConsoleClear();
  ConsoleEndLine();
  ConsoleWrite(" feature             dark   ##           light  ##");
  ConsoleEndLine();
  ConsoleEndLine();
  for (int i = 0; i < kFeatureCount; ++i) {
    ConsoleSetAttribute(kEditorAttribute);
    ConsoleWrite(" ");
    ConsoleWrite(featureNames[i]);
    ConsoleWrite("   ");
    for (int j = 0; j < 2; ++j) {
      const int e = 8 * j + i;
      ConsoleSetAttribute(kEditorAttribute);
      ConsoleWrite(LetterForm(screenPalette[e]));
      ConsoleSetAttribute(static_cast<uint8_t>(kSwatchAttribute + e));
      ConsoleWrite(" " + std::string(6, kFullBlock));
      ConsoleSetAttribute(kEditorAttribute);
      ConsoleWriteInt(e, 3);
      ConsoleWrite("    ");
    }
    ConsoleSetAttribute(kEditorAttribute);
    ConsoleEndLine();
  }
}

}  // namespace

bool ApplyColourChange(std::string_view line) {
  int n = 0;
  uint8_t v = 0;
  for (char ch : line) {
    if (ch >= '0' && ch <= '9') {
      n = 10 * n + (ch - '0');
      if (n > kIndexCap) n = kIndexCap;
      continue;
    }
    for (const ColourLetter& c : colourLetters)
      if (ch == c.letter) v |= c.bit;
  }
  if (n < 0 || n > 15) return false;
  screenPalette[n] = v;
  return true;
}

void EditColourSet() {
  for (;;) {
    // In text mode the text colours pass through the same palette entries.
    LoadPalette(screenPalette);
    ShowColourTable();
    ConsoleEndLine();
    ConsoleWrite("Enter change ## and rgb Code - ");
    const std::string line = ConsoleReadLine(kChangeLineLength);
    if (line.empty()) break;
    ApplyColourChange(line);
  }
  // A text mode set also puts the adapter's default palette back, so the
  // screens that follow are not shown through the edited colours; it clears
  // the screen in the normal attribute, not in the editor's red.
  ConsoleSetAttribute(kConsoleAttribute);
  SetTextMode();
}
