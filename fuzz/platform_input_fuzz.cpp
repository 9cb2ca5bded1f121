// Fuzz target: a key script of any bytes, replayed through the key buffer,
// line input and display passes in an order the input chooses; then the
// same bytes read as a text file of lines.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/backend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t split = data[0] % (size + 1);
  const std::string script(reinterpret_cast<const char*>(data) + 1, split > 0 ? split - 1 : 0);
  const uint8_t* ops = data + (split > 0 ? split : 1);
  const size_t opCount = size - size_t(ops - data);

  ResetPlatformState();
  plat.active = Frontend::Auto;  // answers as headless, without copying the console to stdout
  std::string error;
  if (ParseKeyScript(script, plat.script, error)) {
    for (size_t i = 0; i < opCount && i < 200; i++) {
      int x, y, b;
      switch (ops[i] % 8) {
        case 0: KeyAvailable(); break;
        case 1: ReadKey(); break;
        case 2: ConsoleReadLine(ops[i] / 8u); break;
        case 3: DisplayPassCompleted(); break;
        case 4: MouseState(x, y, b); break;
        case 5: ConsoleWrite(std::string(ops[i] / 8u, 'w')); break;
        case 6: LookForPointerInput(); break;
        case 7: DiscardWaitingKeys(); break;
      }
      if (KeyTail() < kKeyBufferStart || KeyTail() >= kKeyBufferStart + 2 * kKeySlots) __builtin_trap();
    }
  }

  DataFile file;
  file.bytes.assign(data, data + size);
  file.open = true;
  std::string line;
  const size_t maxChars = data[0] % 40;
  while (ReadTextLine(file, line, maxChars))
    if (line.size() > maxChars) __builtin_trap();
  return 0;
}
