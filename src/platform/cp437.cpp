// Code page 437, the PC's character set, and Unicode: typed UTF-8 text to
// code page 437 characters (glibc's converter), each code page 437
// character as the UTF-8 of the symbol a PC shows for it, and text made safe
// for a message on standard error.
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/backend.h"

namespace {

// Length of the UTF-8 sequence a lead byte opens (1 for a stray byte).
int Utf8Length(uint8_t lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Converts one UTF-8 character with glibc's code page 437 converter.
uint8_t ConvertCharacter(const char* utf8, size_t length) {
  static iconv_t converter = iconv_open("CP437", "UTF-8");
  if (converter == iconv_t(-1)) return 0;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char in[4], out[4];
  std::copy(utf8, utf8 + length, in);
  char* inPtr = in;
  char* outPtr = out;
  size_t inLeft = length, outLeft = sizeof out;
  if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || outPtr != out + 1) return 0;
  return uint8_t(out[0]);
}

// What a PC shows for the control codes 0..31 and 127, which the converter
// gives as controls.
constexpr const char* kControlSymbols[32] = {
    " ", "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022",
    "\u25D8", "\u25CB", "\u25D9", "\u2642", "\u2640", "\u266A", "\u266B", "\u263C",
    "\u25BA", "\u25C4", "\u2195", "\u203C", "\u00B6", "\u00A7", "\u25AC", "\u21A8",
    "\u2191", "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2", "\u25BC",
};
constexpr const char* kDeleteSymbol = "\u2302";

constexpr uint8_t kFirstPrintable = 32;  // below: the control codes
constexpr uint8_t kDelete = 127;         // the last control code of ASCII

// Length of the well-formed UTF-8 sequence at text[at] that encodes no
// control character (C1 controls are U+0080..U+009F), or 0.
size_t PrintableUtf8Length(std::string_view text, size_t at) {
  const uint8_t lead = uint8_t(text[at]);
  // The second byte's range for each lead (overlong forms, surrogates and
  // code points past U+10FFFF excluded), then the count of continuations.
  uint8_t low = 0x80, high = 0xBF;
  size_t continuations = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
    if (lead == 0xC2) low = 0xA0;  // U+0080..U+009F: the C1 controls
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - at <= continuations) return 0;
  for (size_t k = 1; k <= continuations; ++k) {
    const uint8_t c = uint8_t(text[at + k]);
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return 0;
  }
  return continuations + 1;
}

// The UTF-8 of every code page 437 character, built once.
struct Cp437Table {
  char utf8[256][5] = {};
  Cp437Table() {
    iconv_t converter = iconv_open("UTF-8", "CP437");
    for (int c = 0; c < 256; ++c) {
      if (c < 32) std::strcpy(utf8[c], kControlSymbols[c]);
      else if (c == 127) std::strcpy(utf8[c], kDeleteSymbol);
      else if (c < 127 || converter == iconv_t(-1)) utf8[c][0] = char(c < 127 ? c : '?');
      else {
        char in = char(c);
        char* inPtr = &in;
        char* outPtr = utf8[c];
        size_t inLeft = 1, outLeft = 4;
        if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1)) std::strcpy(utf8[c], "?");
      }
    }
    if (converter != iconv_t(-1)) iconv_close(converter);
  }
};

}  // namespace

const char* Cp437ToUtf8(uint8_t c) {
  static const Cp437Table table;
  return table.utf8[c];
}

int TextToCp437(std::string_view utf8, uint8_t* out, int capacity) {
  int count = 0;
  for (size_t i = 0; i < utf8.size() && count < capacity;) {
    const uint8_t lead = uint8_t(utf8[i]);
    const size_t length = std::min(size_t(Utf8Length(lead)), utf8.size() - i);
    uint8_t c = 0;
    if (length == 1) c = lead >= 32 && lead < 127 ? lead : 0;
    else c = ConvertCharacter(utf8.data() + i, length);
    if (c >= 32) out[count++] = c;
    i += length;
  }
  return count;
}

std::string Cp437TextToUtf8(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (char c : text) {
    const uint8_t b = uint8_t(c);
    // Printable ASCII is itself: the table, and the converter it is built
    // with, are loaded only for the other characters.
    if (b >= kFirstPrintable && b < kDelete) utf8.push_back(c);
    else utf8 += Cp437ToUtf8(b);
  }
  return utf8;
}

std::string EscapeControlBytes(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = uint8_t(text[i]);
    if (b >= kFirstPrintable && b < kDelete) {
      shown.push_back(char(b));
      ++i;
    } else if (const size_t length = b > kDelete ? PrintableUtf8Length(text, i) : 0; length > 0) {
      shown.append(text.substr(i, length));
      i += length;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", b);
      shown += escape;
      ++i;
    }
  }
  return shown;
}
