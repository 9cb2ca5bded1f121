// Fuzz target: any bytes as terminal input, parsed as the terminal frontend
// does (events taken one by one; an unfinished sequence waits, then times
// out, and each sequence read as a reply to the start's questions), so
// every parse makes progress and stays inside its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/tty_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t start = 0;
  while (start < size) {
    TtyEvent e{};
    size_t used = ParseTerminalInput(data + start, size - start, false, e);
    if (used == 0) used = ParseTerminalInput(data + start, size - start, true, e);  // the timeout passed
    if (used == 0 || used > size - start) std::abort();
    if (e.kind == TtyEventKind::Mouse && (e.button & ~7)) std::abort();
    TtyReplies replies;
    ParseTerminalReply(data + start, used, replies);  // as the start takes each sequence
    if (replies.sixelWidth < 0 || replies.sixelHeight < 0) std::abort();
    start += used;
  }
  return 0;
}
