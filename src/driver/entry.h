// Console number entry: the table-driven number scanner with caret marks for the F and T prompts.
#pragma once
#include <cstdint>
#include <string>

// The number scanner's typed line and its progress through it.
struct EntryState {
  std::string entryLine;   // the typed line (at most 255 characters) and the end character 0
  std::string entryMarks;  // caret line built while fields are scanned (at most 255)
  int16_t entryPos;        // 1-based column at which the next field starts
  bool entryNeedsLine;     // the next field read starts a new typed line
};

// The scanner state.
extern EntryState entry;

// Back to the start values: no line, the next field reads a new one.
void ResetEntry();

// Takes a typed line as the next one to scan (ReadNumber calls it with the
// console's line; tests and the fuzzer call it directly).
void SetEntryLine(const std::string& line);

// The next number field of the typed line; an empty field gives the default,
// a field that breaks the grammar or is too large for a Double gives 0 and a
// caret.
double ReadNumber(double defaultValue);

// The next field as a 16-bit integer (halves to even); out of range gives a
// caret and the default.
int16_t ReadInteger(int16_t defaultValue);

// Puts a caret under the field just read, unless it has one already (used
// for fields that scan but lie outside their range).
void MarkEntryField();

// Ends the typed line; true when no field was marked, else writes the caret
// line after indent spaces and returns false.
bool EntryAccepted(uint16_t indent);
