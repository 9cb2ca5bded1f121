// Pointer: mouse probing, the blinking cross-hair and its save box, key moves.
#include "graphics/pointer.h"

#include "graphics/graphics.h"
#include "platform/platform.h"

PointerState pointer = {1, 0, false, {}, 0, 0};

void InitPointer() {}
