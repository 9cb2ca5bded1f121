// Pictures drawn at any size (--size): the picture of the program's state
// at the last display pass, laid out in output pixels as a display list and
// painted by the vector module. Takes a size and the state, not a file, so
// any frontend could show it.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/platform.h"

// One picture at a size, with the memory its drawing keeps.
struct SizedPicture {
  VecDrawing drawing;             // the display list
  PictureBuffer<uint8_t> weights;   // the day weight of every pixel
  PictureBuffer<uint8_t> features;  // the map's colours by pixel when it is drawn from its planes
  PictureBuffer<uint32_t> pixels;   // the painted picture, 0xRRGGBB
};

struct MapVectors;
// Builds the display list of a width x height picture of the program's
// state (the map in force drawn from vectors, or from its planes when
// vectors.present is false; day and night at the last pass's sun, grid,
// places, markers, legend) into picture.drawing, with its day weights.
// The vector module must be loaded (it measures the text).
void BuildSizedPicture(int width, int height, const MapVectors& vectors, SizedPicture& picture);

// Builds the picture with the map's own vectors and paints it; picture.pixels holds it.
void DrawSizedPicture(int width, int height, SizedPicture& picture);
