// Memory: the free-memory figure of a PC of old and blocks taken from it.
#include "platform/backend.h"

uint32_t FreeMemory() { return plat.freeMemory; }

void ReserveMemory(uint32_t size) {
  if (size > plat.freeMemory) RunError(203);
  plat.freeMemory -= size;
}

void ReleaseMemory(uint32_t size) { plat.freeMemory += size; }

void SetFreeMemory(uint32_t bytes) { plat.freeMemory = bytes; }
