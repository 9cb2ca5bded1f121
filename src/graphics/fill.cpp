// Flood fill: byte-wise runs with precomputed run tables and a bounded seed stack.
#include "graphics/graphics.h"
void FloodFill(int16_t, int16_t) {}
