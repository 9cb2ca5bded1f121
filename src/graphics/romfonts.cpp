// Built-in character sets of the emulated adapter (placeholder until generated).
#include "graphics/graphics.h"
const uint8_t kRomFont8x14[256 * 14] = {};
const uint8_t kRomFont8x8[256 * 8] = {};
