// Colour sets: the eight colour features, the EGA colour letters, the
// overview palette and the text-mode palette editor of CSET.
#pragma once
#include <cstdint>
#include <string_view>

#include "graphics/graphics.h"

constexpr int kFeatureCount = 8;       // colour features the COLOR code and the editor set
constexpr int kColourLetterCount = 6;  // colour letters of the editor

// Names of the colour features 0..7 (exactly 10 characters each); feature n
// has its dark shade in palette entry n and its light shade in entry 8 + n.
extern const char* const featureNames[kFeatureCount];

// One colour letter of the editor and the EGA colour bit it stands for.
struct ColourLetter {
  char letter;  // the letter typed in the editor
  uint8_t bit;  // the EGA colour bit (value) it toggles
};
// In display order: r g b (one-third intensity), R G B (two-thirds).
extern const ColourLetter colourLetters[kColourLetterCount];

// Palette of the zoom and distance tools.
extern const Palette overviewPalette;

// The CSET editor: shows screenPalette in letter form with swatches and takes
// change lines ("3 rgB") until an empty line.
void EditColourSet();

// Applies one change line of the editor to screenPalette: its digits give the
// entry, its colour letters the value. Returns false (nothing changed) when
// the entry is outside 0..15.
bool ApplyColourChange(std::string_view line);
