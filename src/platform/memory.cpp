// Memory: the free-memory figure of a PC of old and blocks taken from it.
#include <sys/mman.h>

#include <new>

#include "platform/backend.h"

uint32_t FreeMemory() { return plat.freeMemory; }

void ReserveMemory(uint32_t size) {
  if (size > plat.freeMemory) RunError(203);
  plat.freeMemory -= size;
}

void ReleaseMemory(uint32_t size) { plat.freeMemory += size; }

void SetFreeMemory(uint32_t bytes) { plat.freeMemory = bytes; }

void* PictureAlloc(size_t bytes) {
  if (bytes == 0) return nullptr;
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  return memory;
}

void PictureFree(void* memory, size_t bytes) {
  if (memory) munmap(memory, bytes);
}
