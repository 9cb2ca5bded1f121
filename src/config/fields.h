// Field splitter: cuts place-file lines, ZONE and EQUI parameters into fields; numeric field reads.
#pragma once
#include <string>
#include <string_view>

// Cuts s to at most n characters (string[n] assignment).
inline void Cut(std::string& s, size_t n) {
  if (s.size() > n) s.resize(n);
}

constexpr int kMaxFields = 20;       // fields 1..20
constexpr int kMaxFieldLength = 20;  // characters kept per field

// The result of the last SplitFields call; overwritten by every call.
struct FieldSplit {
  std::string fields[kMaxFields + 1];    // 1-based; entry 0 unused
  char fieldSeparators[kMaxFields + 1];  // separator just before field k (1-based)
};
extern FieldSplit fieldSplit;

// Splits line (cut to 80 characters) at blanks, "/" and ":" into fieldSplit.
void SplitFields(std::string_view line);

// The one number reader of place files, ZONE fields and map trailers:
// leading blanks skipped, then the whole rest must be a finite number
// (optional sign, digits with an optional point and fraction, optional
// exponent). True with the value when it is; false with 0 otherwise.
bool ReadReal(std::string_view text, double& value);

// ReadReal's value: the number, or 0 when the text is none.
double FieldReal(std::string_view text);

// A field read as a 16-bit integer: optional sign and digits only, within
// -32768..32767, else 0.
int FieldInteger(std::string_view text);
