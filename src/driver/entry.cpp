// Console number entry: the scanner transition table, ReadNumber, ReadInteger, EntryAccepted.
#include "driver/entry.h"

#include <cmath>

#include "platform/platform.h"

EntryState entry;

namespace {

constexpr size_t kMaxLineLength = 255;

// Character classes of the scanner.
enum CharClass : uint8_t { kDigit = 1, kPlus, kMinus, kPoint, kExponent, kSpace, kFieldEnd, kOther };

// Scanner states; kEnd and kErr stop a field.
enum ScanState : uint8_t { kStart = 1, kInteger, kFraction, kAfterE, kExpDigits, kAfterSign,
                           kAfterPoint, kAfterExpSign, kEnd, kErr };

// Scanner actions: 0 none; 1 sign := -1; 2 mantissa digit; 3 fraction digit;
// 4 exponent sign := -1; 5 exponent digit; 6 mantissa := 1; 7 the default.
struct Transition {
  uint8_t next;
  uint8_t action;
};

constexpr Transition E{kErr, 0};

// Rows: states 1..8; columns: classes digit, plus, minus, point, exponent,
// space, field end, other.
constexpr Transition kTransitions[8][8] = {
    /* 1 start */ {{kInteger, 2}, {kAfterSign, 0}, {kAfterSign, 1}, {kAfterPoint, 0},
                   {kAfterE, 6}, {kStart, 0}, {kEnd, 7}, E},
    /* 2 integer digits */ {{kInteger, 2}, E, E, {kFraction, 0}, {kAfterE, 0}, {kEnd, 0}, {kEnd, 0}, E},
    /* 3 fraction digits */ {{kFraction, 3}, E, E, E, {kAfterE, 0}, {kEnd, 0}, {kEnd, 0}, E},
    /* 4 after exponent letter */ {{kExpDigits, 5}, {kAfterExpSign, 0}, {kAfterExpSign, 4}, E, E, E, E, E},
    /* 5 exponent digits */ {{kExpDigits, 5}, E, E, E, E, {kEnd, 0}, {kEnd, 0}, E},
    /* 6 after sign */ {{kInteger, 2}, E, E, {kAfterPoint, 0}, {kAfterE, 6}, E, E, E},
    /* 7 after leading point */ {{kFraction, 3}, E, E, E, {kAfterE, 6}, E, E, E},
    /* 8 after exponent sign */ {{kExpDigits, 5}, E, E, E, E, E, E, E},
};

bool IsSeparator(char c) { return c == ',' || c == '/' || c == ':' || c == ';' || c == '\\'; }

CharClass Classify(char c) {
  if (c >= '0' && c <= '9') return kDigit;
  switch (c) {
    case '+': return kPlus;
    case '-': return kMinus;
    case '.': return kPoint;
    case 'e': case 'E': return kExponent;
    case ' ': return kSpace;
    case '\0': return kFieldEnd;
    default: return IsSeparator(c) ? kFieldEnd : kOther;
  }
}

// The character at 1-based column pos; past the line it is the end character.
char CharAt(int pos) {
  if (pos < 1 || static_cast<size_t>(pos) > entry.entryLine.size()) return '\0';
  return entry.entryLine[pos - 1];
}

// Caret under the column before entryPos, after padding with spaces.
void AppendCaret() {
  const int16_t width = entry.entryPos - 2;
  while (static_cast<int>(entry.entryMarks.size()) < width) entry.entryMarks += ' ';
  if (entry.entryMarks.size() < kMaxLineLength) entry.entryMarks += '^';
}

// 10 to the power n by repeated squaring.
double PowerOfTen(long n) {
  double p = 1.0, b = 10.0;
  while (n != 0) {
    if (n % 2 != 0) p *= b;
    n /= 2;
    if (n != 0) b *= b;
  }
  return p;
}

}  // namespace

void ResetEntry() {
  entry.entryLine.clear();
  entry.entryMarks.clear();
  entry.entryPos = 1;
  entry.entryNeedsLine = true;
}

void SetEntryLine(const std::string& line) {
  entry.entryLine = line.substr(0, kMaxLineLength);
  entry.entryLine += '\0';
  entry.entryMarks.clear();
  entry.entryPos = 1;
  entry.entryNeedsLine = false;
}

double ReadNumber(double defaultValue) {
  if (entry.entryNeedsLine) SetEntryLine(ConsoleReadLine(kMaxLineLength));

  double mantissa = 0.0, divisor = 1.0, exponent = 0.0;
  double sign = 1.0, exponentSign = 1.0;
  uint8_t state = kStart, action = 0;
  do {
    const char c = CharAt(entry.entryPos);
    const Transition t = kTransitions[state - 1][Classify(c) - 1];
    action = t.action;
    const int digit = c - 48;
    switch (action) {
      case 1: sign = -1.0; break;
      case 2: mantissa = 10.0 * mantissa + digit; break;
      case 3: mantissa = 10.0 * mantissa + digit; divisor = 10.0 * divisor; break;
      case 4: exponentSign = -1.0; break;
      case 5: exponent = 10.0 * exponent + digit; break;
      case 6: mantissa = 1.0; break;
      default: break;
    }
    state = t.next;
    ++entry.entryPos;
  } while (state != kEnd && state != kErr);

  // Back to the character that stopped the field, past blanks and one separator.
  --entry.entryPos;
  while (CharAt(entry.entryPos) == ' ') ++entry.entryPos;
  if (IsSeparator(CharAt(entry.entryPos))) ++entry.entryPos;

  if (state == kErr) {
    AppendCaret();
    return 0.0;
  }
  if (action == 7) return defaultValue;
  const double value = sign * mantissa / divisor;
  // Beyond 10^99999 every Double is already infinite or zero.
  const double p = PowerOfTen(std::lrint(std::fmin(exponent, 99999.0)));
  const double result = exponentSign == -1.0 ? value / p : value * p;
  // A number too large for a Double is a typing error like any other.
  if (!std::isfinite(result)) {
    AppendCaret();
    return 0.0;
  }
  return result;
}

int16_t ReadInteger(int16_t defaultValue) {
  const double v = ReadNumber(defaultValue);
  if (v > -32768.4 && v < 32767.4) return static_cast<int16_t>(std::lrint(v));
  AppendCaret();
  return defaultValue;
}

void MarkEntryField() {
  if (static_cast<int>(entry.entryMarks.size()) < entry.entryPos - 1) AppendCaret();
}

bool EntryAccepted(uint16_t indent) {
  entry.entryNeedsLine = true;
  if (entry.entryMarks.empty()) return true;
  ConsoleWrite(std::string(indent, ' '));
  ConsoleWrite(entry.entryMarks);
  ConsoleEndLine();
  return false;
}
