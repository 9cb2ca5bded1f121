// Field splitter: fields, separators, limits; numeric field reads.
#include "config/fields.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The non-empty fields of the last split, in order.
std::vector<std::string> Fields() {
  // Empty entries are skipped, so a gap between filled fields would not show in this list. That is
  // why the split test also checks the entries past the last field by index.
  std::vector<std::string> out;
  for (int k = 1; k <= kMaxFields; k++)
    if (!fieldSplit.fields[k].empty()) out.push_back(fieldSplit.fields[k]);
  return out;
}

// A run of separators counts as one break, and the last of the run is what gets recorded: in "
// a//b: c" the colon and blank before c leave ' ' as the separator of field 3. A line of
// separators alone yields no fields.
TEST(Fields, SplitsAtBlanksSlashesAndColons) {
  struct Case { const char* line; std::vector<std::string> fields; const char* separators; } cases[] = {
      {"40.7 -74.0 New York", {"40.7", "-74.0", "New", "York"}, "   "},
      {"  a//b: c", {"a", "b", "c"}, "/ "},
      {"89/4/2/7:00", {"89", "4", "2", "7", "00"}, "///:"},
      {"", {}, ""},
      {" /: //  ", {}, ""},
  };
  for (const Case& c : cases) {
    SplitFields(c.line);
    EXPECT_EQ(Fields(), c.fields) << c.line;
    // Separators of fields 2 on; fields the line does not reach keep a blank.
    std::string separators;
    for (size_t k = 2; k <= c.fields.size(); k++) separators += fieldSplit.fieldSeparators[k];
    EXPECT_EQ(separators, c.separators) << c.line;
    for (int k = static_cast<int>(c.fields.size()) + 1; k <= kMaxFields; k++) {
      EXPECT_EQ(fieldSplit.fields[k], "") << c.line << " field " << k;
      EXPECT_EQ(fieldSplit.fieldSeparators[k], ' ') << c.line << " field " << k;
    }
  }
}

TEST(Fields, LeadingSeparatorIsRecorded) {
  SplitFields("/a");
  EXPECT_EQ(fieldSplit.fieldSeparators[1], '/');
}

// The first word has 25 letters; u to y are dropped and do not spill into field 2.
TEST(Fields, LongFieldIsCutTo20) {
  SplitFields("abcdefghijklmnopqrstuvwxy z");
  EXPECT_EQ(fieldSplit.fields[1], "abcdefghijklmnopqrst");
  EXPECT_EQ(fieldSplit.fields[2], "z");
}

// Letters a to s fill fields 1 to 19, so t opens field 20 and the remaining letters are joined to
// it with their blanks removed.
TEST(Fields, Field20TakesTheRestWithoutSeparators) {
  SplitFields("a b c d e f g h i j k l m n o p q r s t u v w x y");
  for (int k = 1; k <= 19; k++) EXPECT_EQ(fieldSplit.fields[k], std::string(1, static_cast<char>('a' + k - 1)));
  EXPECT_EQ(fieldSplit.fields[20], "tuvwxy");
  // Still at most 20 characters in field 20.
  SplitFields("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 abcdefghij:klmnopqrst/uvwxyz");
  EXPECT_EQ(fieldSplit.fields[20], "abcdefghijklmnopqrst");
  // The separator entry of field 20 follows the separators met inside it: first the blank before
  // a, then ':', then '/', which comes when the field already holds its 20 characters.
  EXPECT_EQ(fieldSplit.fieldSeparators[20], '/');
}

// In the first line the blank is character 80, so y and z are cut off and field 2 stays empty. In
// the second, a and b are characters 79 and 80.
TEST(Fields, LineIsCutTo80Characters) {
  std::string line(79, 'x');
  line += " yz";
  SplitFields(line);
  EXPECT_EQ(fieldSplit.fields[2], "");
  line = std::string(78, ' ') + "ab" + "cd";
  SplitFields(line);
  EXPECT_EQ(fieldSplit.fields[1], "ab");
}

TEST(Fields, ReadsAsRealAndInteger) {
  // One reader for place files, ZONE fields and map trailers.
  struct RealCase { const char* text; bool valid; double value; } reals[] = {
      {"1", true, 1},         {"-5", true, -5},     {"+5.5", true, 5.5},    {"40.7", true, 40.7},
      {".5", true, 0.5},      {"5.", true, 5},      {"1e2", true, 100},     {"-2.5E-1", true, -0.25},
      {"  42.5", true, 42.5}, {"1e-999", true, 0},  {"", false, 0},         {"-", false, 0},
      {".", false, 0},        {"1x", false, 0},     {"*JST", false, 0},     {"1e", false, 0},
      {"1-2", false, 0},      {"+5R", false, 0},    {"42.5 ", false, 0},    {"   ", false, 0},
      {"0x10", false, 0},     {"inf", false, 0},    {"nan", false, 0},      {"1e999", false, 0},
      {"-1e400", false, 0},   {"9999999999999999999999999999999999999999e300", false, 0},
  };
  for (const RealCase& c : reals) {
    // Starting from -1 shows that a refused text still stores 0. Underflow such as 1e-999 is
    // accepted as 0, while overflow is refused; leading blanks pass and trailing ones do not.
    double v = -1;
    EXPECT_EQ(ReadReal(c.text, v), c.valid) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(FieldReal(c.text), c.value) << c.text;
  }
  // FieldInteger has no validity result: out-of-range or malformed text gives 0, the same as a
  // real "00". The accepted range is that of 16 bits, so 32767 passes and 32768 does not.
  struct IntCase { const char* text; int value; } ints[] = {
      {"89", 89}, {"-4", -4}, {"+7", 7}, {"00", 0}, {"32767", 32767}, {"-32768", -32768},
      {"32768", 0}, {"99999999999", 0}, {"7.5", 0}, {"", 0}, {"-", 0}, {"1a", 0},
  };
  for (const IntCase& c : ints) EXPECT_EQ(FieldInteger(c.text), c.value) << c.text;
}

}  // namespace
