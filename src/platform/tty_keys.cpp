// Terminal input: the table of escape sequences for PC keys, control bytes,
// UTF-8 characters as code page 437, and xterm SGR mouse reports.
#include "platform/tty_keys.h"

#include <cstring>
#include <string_view>

#include "platform/backend.h"

namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint8_t kDelete = 0x7F;
constexpr size_t kLongestSequence = 32;  // bytes; a longer unfinished sequence is dropped

// An escape sequence and the PC key it stands for (xterm, VT220, rxvt and
// the Linux console spell some keys differently).
struct SequenceRow {
  std::string_view bytes;
  uint8_t character, scanCode;
};

constexpr SequenceRow kSequences[] = {
    {"\x1b[A", 0, 72},     {"\x1bOA", 0, 72},    // Up
    {"\x1b[B", 0, 80},     {"\x1bOB", 0, 80},    // Down
    {"\x1b[C", 0, 77},     {"\x1bOC", 0, 77},    // Right
    {"\x1b[D", 0, 75},     {"\x1bOD", 0, 75},    // Left
    {"\x1b[H", 0, 71},     {"\x1bOH", 0, 71},    // Home
    {"\x1b[1~", 0, 71},    {"\x1b[7~", 0, 71},
    {"\x1b[F", 0, 79},     {"\x1bOF", 0, 79},    // End
    {"\x1b[4~", 0, 79},    {"\x1b[8~", 0, 79},
    {"\x1bOP", 0, 59},     {"\x1b[11~", 0, 59},  // F1
    {"\x1b[[A", 0, 59},
    {"\x1b[1;5A", 0, 160}, {"\x1bOa", 0, 160},   // Ctrl+Up
    {"\x1b[1;5B", 0, 164}, {"\x1bOb", 0, 164},   // Ctrl+Down
    {"\x1b[1;5C", 0, 116}, {"\x1bOc", 0, 116},   // Ctrl+Right
    {"\x1b[1;5D", 0, 115}, {"\x1bOd", 0, 115},   // Ctrl+Left
};

// Single bytes that are keys of their own.
struct ByteRow {
  uint8_t byte;
  TtyEventKind kind;
  uint8_t character, scanCode;
};

constexpr ByteRow kBytes[] = {
    {'\r', TtyEventKind::Key, 13, 0x1C},    {'\n', TtyEventKind::Key, 13, 0x1C},
    {kDelete, TtyEventKind::Key, 8, 0x0E},  {'\b', TtyEventKind::Key, 8, 0x0E},
    {'\t', TtyEventKind::Key, 9, 0x0F},     {kCtrlC, TtyEventKind::Break, 0, 0},
    {kCtrlZ, TtyEventKind::Suspend, 0, 0},
};

TtyEvent KeyEvent(uint8_t character, uint8_t scanCode) {
  return TtyEvent{TtyEventKind::Key, character, scanCode, 0, false, false, 0, 0};
}

// Length of a control sequence from its Escape: ESC [ params final (final
// 40h..7Eh), ESC O x, ESC [ [ x; 0 while it is unfinished.
size_t SequenceLength(const uint8_t* bytes, size_t count) {
  if (count < 2) return 0;
  if (bytes[1] == 'O') return count >= 3 ? 3 : 0;
  if (bytes[1] != '[') return 1;  // Escape followed by something else: the Escape alone
  if (count >= 3 && bytes[2] == '[') return count >= 4 ? 4 : 0;
  for (size_t i = 2; i < count; ++i)
    if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) return i + 1;
  return 0;
}

// Reads a decimal number at p (at most 5 digits); false when there is none.
bool ReadNumber(const uint8_t*& p, const uint8_t* end, int& value) {
  value = 0;
  const uint8_t* start = p;
  while (p < end && *p >= '0' && *p <= '9' && p - start < 5) value = value * 10 + (*p++ - '0');
  return p > start;
}

// ESC [ < b ; x ; y (M press or motion, m release).
bool ParseMouse(const uint8_t* bytes, size_t length, TtyEvent& event) {
  if (length < 4 || bytes[2] != '<') return false;
  const uint8_t* p = bytes + 3;
  const uint8_t* end = bytes + length - 1;
  int code, column, row;
  if (!ReadNumber(p, end, code) || p >= end || *p++ != ';' || !ReadNumber(p, end, column) || p >= end ||
      *p++ != ';' || !ReadNumber(p, end, row) || p != end)
    return false;
  constexpr int kMotionBit = 32, kWheelBit = 64, kButtonBits = 3;
  constexpr int kButtonOf[4] = {1, 4, 2, 0};  // xterm 0 left, 1 middle, 2 right, 3 none
  const bool wheel = code & kWheelBit;
  event = TtyEvent{TtyEventKind::Mouse, 0, 0, wheel ? 0 : kButtonOf[code & kButtonBits],
                   !wheel && !(code & kMotionBit) && bytes[length - 1] == 'M', (code & kMotionBit) != 0,
                   column, row};
  return true;
}

size_t ParseEscape(const uint8_t* bytes, size_t count, bool atEnd, TtyEvent& event) {
  size_t length = SequenceLength(bytes, count);
  if (length == 0 && count >= kLongestSequence) length = count;  // runaway: dropped
  if (length == 0 && !atEnd) return 0;
  // Timed out inside a control sequence: its bytes are dropped, not typed.
  if (length == 0 && count >= 2 && bytes[1] == '[') length = count;
  if (length <= 1) {
    event = KeyEvent(27, 0x01);
    return 1;
  }
  const std::string_view sequence(reinterpret_cast<const char*>(bytes), length);
  for (const SequenceRow& row : kSequences)
    if (row.bytes == sequence) {
      event = KeyEvent(row.character, row.scanCode);
      return length;
    }
  if (!ParseMouse(bytes, length, event)) event = TtyEvent{TtyEventKind::None, 0, 0, 0, false, false, 0, 0};
  return length;
}

// Length of the UTF-8 character a lead byte opens (1 for a stray byte).
size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
  if (lead >= 0xC0 && lead < 0xE0) return 2;
  return 1;
}

}  // namespace

size_t ParseTerminalInput(const uint8_t* bytes, size_t count, bool atEnd, TtyEvent& event) {
  if (count == 0) return 0;
  const uint8_t lead = bytes[0];
  if (lead == kEscape) return ParseEscape(bytes, count, atEnd, event);
  for (const ByteRow& row : kBytes)
    if (row.byte == lead) {
      event = TtyEvent{row.kind, row.character, row.scanCode, 0, false, false, 0, 0};
      return 1;
    }
  if (lead < 0x20) {
    event = KeyEvent(lead, 0);  // other control characters type themselves (Ctrl+letter)
    return 1;
  }
  if (lead < 0x80) {
    event = KeyEvent(lead, 0);
    return 1;
  }
  const size_t length = Utf8Length(lead);
  if (count < length && !atEnd) return 0;
  const size_t taken = std::min(length, count);
  uint8_t c = 0;
  TextToCp437(std::string_view(reinterpret_cast<const char*>(bytes), taken), &c, 1);
  event = c ? KeyEvent(c, 0) : TtyEvent{TtyEventKind::None, 0, 0, 0, false, false, 0, 0};
  return taken;
}
