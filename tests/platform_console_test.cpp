// Headless text console: line input, field widths, fixed-point reals,
// wrapping and scrolling, and the transcript.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/backend.h"

namespace {

void StartHeadless(const std::string& keys, const std::string& log = "") {
  platformOptions = PlatformOptions{};
  platformOptions.frontend = Frontend::Headless;
  platformOptions.keys = keys;
  platformOptions.logPath = log;
  std::string error;
  ASSERT_TRUE(PlatformStart(error)) << error;
}

std::string Row(int row) {
  std::string text;
  for (const ConsoleCell& c : Console().cells[row - 1]) text.push_back(char(c.character));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace

TEST(ConsoleLine, BackspaceEditsAndTheLineIsCutToMaxChars) {
  StartHeadless("ab{bs}c{bs}{bs}{bs}xyz\\nabcdef\\n{f1}{left}1{esc}2\\n");
  ConsoleWrite("> ");
  EXPECT_EQ(ConsoleReadLine(80), "xyz");
  EXPECT_EQ(Row(1), "> xyz");
  EXPECT_EQ(Console().cursorRow, 2);
  EXPECT_EQ(Console().cursorColumn, 1);
  EXPECT_EQ(ConsoleReadLine(3), "abc");  // the rest of the line is dropped
  EXPECT_EQ(Row(2), "abcdef");
  EXPECT_EQ(ConsoleReadLine(80), "12");  // extended keys and Escape do not edit
}

TEST(ConsoleLine, ScriptEndingInsideALineEndsTheLine) {
  StartHeadless("12");
  EXPECT_EQ(ConsoleReadLine(80), "12");
  EXPECT_EQ(ConsoleReadLine(80), "");
}

TEST(ConsoleWriteTest, FieldsAreRightAlignedAndWiderWhenNeeded) {
  StartHeadless("");
  ConsoleWriteInt(42, 5);
  ConsoleWriteInt(-123456, 3);
  ConsoleWriteField("GMT", 8);
  ConsoleWriteField("", 0);
  ConsoleWriteReal(-0.5, 7, 2);
  EXPECT_EQ(Row(1), "   42-123456     GMT  -0.50");
}

TEST(ConsoleWriteTest, FormatRealRoundsAsPrintf) {
  struct Case {
    double value;
    int width, decimals;
    const char* text;
  };
  const Case cases[] = {
      {3.14159, 10, 3, "     3.142"}, {0.125, 0, 2, "0.12"},  // exact half: to even
      {0.375, 0, 2, "0.38"},           {2.5, 0, 0, "2"},
      {123456.789, 3, 2, "123456.79"}, {-0.0004, 6, 3, "-0.000"},
      {16150.644444444444, 15, 6, "   16150.644444"}, {1e-7, 4, 0, "   0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatReal(c.value, c.width, c.decimals), c.text) << c.value;
}

TEST(ConsoleWriteTest, WrapsAtColumn80AndScrollsAtRow25) {
  StartHeadless("");
  ConsoleSetAttribute(0x1E);
  ConsoleClear();
  ConsoleWrite(std::string(80, 'a') + "b");
  EXPECT_EQ(Row(1), std::string(80, 'a'));
  EXPECT_EQ(Row(2), "b");
  ConsoleGotoXY(1, 25);
  ConsoleWrite("last");
  ConsoleEndLine();
  EXPECT_EQ(Row(24), "last");
  EXPECT_EQ(Row(1), "b");
  EXPECT_EQ(Console().cells[24][0].attribute, 0x1E);  // the new row in the current attribute
  EXPECT_EQ(Console().cursorRow, 25);
  ConsoleGotoXY(81, 1);  // off the screen: ignored
  EXPECT_EQ(Console().cursorRow, 25);
}

TEST(ConsoleTranscript, LinesAndGraphicsTextsGoToTheLog) {
  const std::string log = testing::TempDir() + "platform_console_log.txt";
  StartHeadless("ab{bs}c\\n", log);
  ConsoleWrite("Enter parameter (null to end) - ");
  ConsoleReadLine(80);
  ConsoleWrite("no end");
  ConsoleGotoXY(20, 25);
  LogGraphicsText(8, 339, 15, "18/02/89 12:30");
  ConsoleEndLine();
  PlatformStop();
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text,
            "console: Enter parameter (null to end) - ac\n"
            "console: no end\n"
            "text 8 339 15 \"18/02/89 12:30\"\n"
            "console: \n");
  std::filesystem::remove(log);
}

// File text reaches the console with any bytes: standard output and the log
// get each code page 437 byte as its symbol, so no control byte but the
// line end leaves the program.
TEST(ConsoleTranscript, EveryByteLeavesAsItsCodePage437Symbol) {
  const std::string log = testing::TempDir() + "platform_console_glyphs.txt";
  StartHeadless("", log);
  testing::internal::CaptureStdout();
  ConsoleWrite(std::string("E\x1b[2J\x1b]0;t") + '\0' + "\x9b\x7f\x01\xdb");
  ConsoleEndLine();
  LogGraphicsText(0, 0, 15, "\x07\x1b\x0a\x0d\xf8");
  PlatformStop();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "E\u2190[2J\u2190]0;t \u00a2\u2302\u263a\u2588\n");
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text,
            "console: E\u2190[2J\u2190]0;t \u00a2\u2302\u263a\u2588\n"
            "text 0 0 15 \"\u2022\u2190\u25d9\u266a\u00b0\"\n");
  std::filesystem::remove(log);
}

TEST(StandardErrorText, ControlBytesAreShownEscaped) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"TZONE E\x1b]0;x\x07: \"\x1b[2J\"", "TZONE E\\x1b]0;x\\x07: \"\\x1b[2J\""},
      {"tab\tdel\x7f nl\n", "tab\\x09del\\x7f nl\\x0a"},
      {"Z\xc3\xbcrich \xe2\x86\x90 \xf0\x9f\x8c\x8d", "Z\xc3\xbcrich \xe2\x86\x90 \xf0\x9f\x8c\x8d"},  // UTF-8 stays
      {"cp437 Z\x81rich", "cp437 Z\\x81rich"},           // no UTF-8
      {"csi \xc2\x9b and \x9b", "csi \\xc2\\x9b and \\x9b"},  // C1 controls, encoded or bare
      {"overlong \xc0\xaf, surrogate \xed\xa0\x80", "overlong \\xc0\\xaf, surrogate \\xed\\xa0\\x80"},
      {"cut \xe2\x86", "cut \\xe2\\x86"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControlBytes(c.text), c.shown) << c.shown;
  testing::internal::CaptureStderr();
  ReportWarning("zone \"\x1b[31m\" unknown");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "dayglobe: zone \"\\x1b[31m\" unknown\n");
}
