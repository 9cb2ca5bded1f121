// Number entry: scanner grammar, separators, defaults and carets as a table of typed lines.
#include <gtest/gtest.h>

#include <vector>

#include "driver/entry.h"

namespace {

struct ScanCase {
  const char* line;
  std::vector<double> defaults;  // one ReadNumber per default
  std::vector<double> expected;
  const char* marks;
};

const ScanCase kScanCases[] = {
    {"", {7, 8, 9}, {7, 8, 9}, ""},
    {"1.25", {0}, {1.25}, ""},
    {"+1.25", {0}, {1.25}, ""},
    {"125e-2", {0}, {1.25}, ""},
    {".125E1", {0}, {1.25}, ""},
    {"e3", {0}, {1000}, ""},
    {"-e2", {0}, {-100}, ""},
    {"5.", {0}, {5}, ""},
    {"1e+2", {0}, {100}, ""},
    {"-.5", {0}, {-0.5}, ""},
    {"89/2/18 12:30:00", {1, 1, 1, 1, 1, 1}, {89, 2, 18, 12, 30, 0}, ""},
    {"1,,3", {0, 5, 0}, {1, 5, 3}, ""},
    {"1 , 2", {0, 0}, {1, 2}, ""},
    {"1;2\\3", {0, 0, 0}, {1, 2, 3}, ""},
    {"4", {0, 8, 9}, {4, 8, 9}, ""},
    {"   6   ", {0, 3}, {6, 3}, ""},
    // Errors: the field reads 0 and a caret stands one column left of where
    // the scan stopped.
    {"12x", {5}, {0}, " ^"},
    {"- 5", {5}, {0}, " ^"},
    {"1.2.3", {5}, {0}, "  ^"},
    {"1e", {5}, {0}, " ^"},
    // A field that stops at a character it cannot take leaves it for the next.
    {"3 4x 5", {0, 0, 0}, {3, 0, 0}, "  ^^"},
    {"+", {5}, {0}, "^"},
};

}  // namespace

TEST(NumberEntry, ScansEachLineIntoItsFields) {
  for (const ScanCase& c : kScanCases) {
    SCOPED_TRACE(std::string("line \"") + c.line + "\"");
    ResetEntry();
    SetEntryLine(c.line);
    for (size_t i = 0; i < c.defaults.size(); ++i) EXPECT_EQ(ReadNumber(c.defaults[i]), c.expected[i]) << "field " << i;
    EXPECT_EQ(entry.entryMarks, c.marks);
  }
}

TEST(NumberEntry, IntegersRoundHalvesToEvenAndKeepTheDefaultOutOfRange) {
  struct IntCase {
    const char* line;
    int16_t defaultValue, expected;
    const char* marks;
  };
  const IntCase cases[] = {
      {"2.5", 9, 2, ""},         {"3.5", 9, 4, ""},         {"-2.5", 9, -2, ""},
      {"32767.3", 9, 32767, ""}, {"-32768.3", 9, -32768, ""},
      {"40000", 9, 9, "    ^"},  {"32767.4", 9, 9, "      ^"}, {"", 77, 77, ""},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.line);
    ResetEntry();
    SetEntryLine(c.line);
    EXPECT_EQ(ReadInteger(c.defaultValue), c.expected);
    EXPECT_EQ(entry.entryMarks, c.marks);
  }
}

TEST(NumberEntry, MarkEntryFieldPutsOneCaretUnderTheFieldJustRead) {
  ResetEntry();
  SetEntryLine("89 13 1");
  ReadInteger(0);
  ReadInteger(0);
  MarkEntryField();
  MarkEntryField();  // a second mark for the same field adds nothing
  ReadInteger(0);
  EXPECT_EQ(entry.entryMarks, "     ^");
}

TEST(NumberEntry, AcceptedLineAsksForANewLineNextTime) {
  ResetEntry();
  SetEntryLine("1");
  ReadNumber(0);
  EXPECT_TRUE(EntryAccepted(35));
  EXPECT_TRUE(entry.entryNeedsLine);
}

TEST(NumberEntry, NeverReadsPastTheEndCharacter) {
  ResetEntry();
  SetEntryLine("7");
  EXPECT_EQ(ReadNumber(0), 7);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadNumber(4), 4);  // the end stays an empty field
  EXPECT_EQ(entry.entryPos, 2);
}
