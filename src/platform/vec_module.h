// The vector module's entry points (platform internals): the record that
// dayglobe-vector.so hands the program, as frontends hand theirs.
#pragma once
#include <string>
#include <string_view>

#include "platform/platform.h"

// Changes whenever VectorModule or the display list records change shape,
// so a module of another build is refused.
constexpr int kVectorModuleVersion = 2;

// What the module offers.
struct VectorModule {
  int version;                                                  // kVectorModuleVersion of its build
  bool (*start)(std::string& error);                            // loads the font; false with a message
  VecTextMetrics (*measure)(std::string_view text, double size);  // the font's measure of a text
  // Paints the display list; bandDone(b), when given, as soon as band b of
  // the picture's bands (BandCount, BandFirstRow) holds its final pixels,
  // on the thread that painted it.
  void (*render)(const VecDrawing& drawing, uint32_t* pixels, void (*bandDone)(int band));
};

// Tests link the module's code in: its record is used instead of loading it.
void UseLinkedVectorModule(const VectorModule* module);
