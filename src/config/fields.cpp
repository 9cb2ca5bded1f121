// Field splitter: cuts place-file lines, ZONE and EQUI parameters into fields; the number reader of fields and map trailers.
#include "config/fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

FieldSplit fieldSplit;

namespace {

constexpr size_t kMaxLineLength = 80;

bool IsSeparator(char ch) { return ch == ' ' || ch == '/' || ch == ':'; }
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Skips a run of digits from position i; returns how many there were.
size_t SkipDigits(std::string_view text, size_t& i) {
  size_t start = i;
  while (i < text.size() && IsDigit(text[i])) i++;
  return i - start;
}

}  // namespace

void SplitFields(std::string_view line) {
  for (int k = 1; k <= kMaxFields; k++) {
    fieldSplit.fields[k].clear();
    fieldSplit.fieldSeparators[k] = ' ';
  }
  if (line.size() > kMaxLineLength) line = line.substr(0, kMaxLineLength);
  // Each run of other characters is a field; from the last field on, the
  // runs are joined into it.
  int k = 0;
  size_t i = 0;
  while (i < line.size()) {
    if (IsSeparator(line[i])) {
      i++;
      continue;
    }
    if (k < kMaxFields) k++;
    // A field at the very start has no separator before it; the blank stays.
    if (i > 0) fieldSplit.fieldSeparators[k] = line[i - 1];
    size_t end = i;
    while (end < line.size() && !IsSeparator(line[end])) end++;
    std::string& field = fieldSplit.fields[k];
    field.append(line.substr(i, std::min(end - i, size_t(kMaxFieldLength) - field.size())));
    i = end;
  }
}

bool ReadReal(std::string_view text, double& value) {
  value = 0;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') i++;
  text.remove_prefix(i);
  i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) i++;
  size_t digits = SkipDigits(text, i);
  if (i < text.size() && text[i] == '.') {
    i++;
    digits += SkipDigits(text, i);
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    i++;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) i++;
    if (SkipDigits(text, i) == 0) return false;
  }
  if (i != text.size()) return false;
  if (text[0] == '+') text.remove_prefix(1);
  double v = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (error == std::errc::result_out_of_range) {
    // Too large or too small for a Double: the C reader tells which; a tiny
    // number reads as 0, a huge one is no number.
    v = std::strtod(std::string(text).c_str(), nullptr);
  } else if (error != std::errc() || end != text.data() + text.size()) {
    return false;
  }
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

double FieldReal(std::string_view text) {
  double v;
  ReadReal(text, v);
  return v;
}

int FieldInteger(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return 0;
  long v = 0;
  for (; i < text.size(); i++) {
    if (!IsDigit(text[i])) return 0;
    v = v * 10 + (text[i] - '0');
    if (v > 32768) return 0;
  }
  if (negative) v = -v;
  return v > 32767 ? 0 : static_cast<int>(v);
}
