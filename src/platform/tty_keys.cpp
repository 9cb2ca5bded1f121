// Terminal input: the table of escape sequences for PC keys, control bytes,
// UTF-8 characters as code page 437, and xterm SGR mouse reports.
#include "platform/tty_keys.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "platform/backend.h"

namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint8_t kDelete = 0x7F;
constexpr size_t kLongestSequence = 32;  // bytes; a longer unfinished sequence is dropped
constexpr size_t kLongestString = 200;   // bytes of an OSC, DCS or APC string; a longer one is dropped
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kStringIntroducers[] = {']', 'P', '_'};  // OSC, DCS, APC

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

bool IsStringIntroducer(uint8_t byte) {
  return std::find(std::begin(kStringIntroducers), std::end(kStringIntroducers), byte) != std::end(kStringIntroducers);
}

// Length of a string from its Escape to its end (BEL or ESC \\); 0 while
// it is unfinished.
size_t StringLength(const uint8_t* bytes, size_t count) {
  for (size_t i = 2; i < count; ++i) {
    if (bytes[i] == kBell) return i + 1;
    if (bytes[i] == kEscape && i + 1 < count) return bytes[i + 1] == '\\' ? i + 2 : i;  // another Escape ends it too
  }
  return 0;
}

size_t ParseEscape(const uint8_t* bytes, size_t count, bool atEnd, TtyEvent& event) {
  if (count >= 2 && IsStringIntroducer(bytes[1])) {
    size_t length = StringLength(bytes, count);
    if (length == 0 && count >= kLongestString) length = count;  // runaway: dropped
    if (length > 0) {
      event = TtyEvent{TtyEventKind::None, 0, 0, 0, false, false, 0, 0};
      return length;
    }
    if (!atEnd) return 0;
    event = KeyEvent(27, 0x01);  // timed out: Escape and the keys after it (Alt+P and the like)
    return 1;
  }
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

// Reads numbers separated by ';' from p up to end into values (at most
// capacity); returns how many, and leaves p after them.
int ReadNumbers(const uint8_t*& p, const uint8_t* end, int* values, int capacity) {
  int n = 0;
  for (;;) {
    int value = 0;
    const bool have = ReadNumber(p, end, value);
    if (have && n < capacity) values[n++] = value;
    if (p >= end || *p != ';') return n;
    ++p;
  }
}

// Length of the UTF-8 character a lead byte opens (1 for a stray byte).
size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
  if (lead >= 0xC0 && lead < 0xE0) return 2;
  return 1;
}

}  // namespace

bool ParseTerminalReply(const uint8_t* bytes, size_t length, TtyReplies& replies) {
  const std::string_view reply(reinterpret_cast<const char*>(bytes), length);
  constexpr int kSixelAttribute = 4;        // in the device attributes
  constexpr int kSixelGeometry = 2, kAnswerOk = 0;  // XTSMGRAPHICS: item, status
  if (reply.starts_with("\x1b[?") && length >= 4) {
    const uint8_t* p = bytes + 3;
    const uint8_t* end = bytes + length - 1;
    constexpr int kMostNumbers = 32;  // numbers of a reply that are kept; the rest are skipped
    int values[kMostNumbers];
    const int n = ReadNumbers(p, end, values, kMostNumbers);
    if (p != end) return false;
    if (reply.back() == 'c') {
      replies.attributes = true;
      for (int i = 1; i < n; ++i) replies.sixel = replies.sixel || values[i] == kSixelAttribute;
      return true;
    }
    if (reply.back() == 'S' && n >= 2 && values[0] == kSixelGeometry) {
      if (values[1] == kAnswerOk && n >= 4) replies.sixelWidth = values[2], replies.sixelHeight = values[3];
      return true;
    }
    return false;
  }
  if (reply.starts_with("\x1b]4;255;")) {
    replies.palette256 = reply.find("rgb:") != std::string_view::npos;
    return true;
  }
  if (reply.starts_with("\x1bP1$r") || reply.starts_with("\x1bP0$r")) {
    replies.directColour = reply.starts_with("\x1bP1$r") && (reply.find("38:2::1:2:3") != std::string_view::npos ||
                                                           reply.find("38:2:1:2:3") != std::string_view::npos ||
                                                           reply.find("38;2;1;2;3") != std::string_view::npos);
    return true;
  }
  return false;
}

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
