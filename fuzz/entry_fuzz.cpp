// Fuzz target: the number scanner on any typed line, as number and integer fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  ResetEntry();
  SetEntryLine(line);
  const size_t length = entry.entryLine.size();  // the kept line and its end character
  // A field never passes the end character; one that fails on a character
  // stays on it, so later fields fail there again.
  for (size_t i = 0; i <= length + 1; ++i) {
    if (i % 2 == 0)
      ReadNumber(1.5);
    else
      ReadInteger(7);
    if (entry.entryPos < 1 || static_cast<size_t>(entry.entryPos) > length) std::abort();
    if (entry.entryMarks.size() > 255) std::abort();
  }
  return 0;
}
