// Help screen: its lines and attribute, the coprocessor ending, and the
// start-up form's prompt and wait for a fresh key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/help.h"
#include "config/params.h"
#include "platform/backend.h"

namespace {

// Rows count from 1, so row 1 reads cells[0]. Trailing blanks are cut so that expected lines need
// no padding, while leading blanks stay. A blank row gives an empty string.
std::string Row(int row) {
  std::string text;
  for (const ConsoleCell& cell : Console().cells[row - 1]) text += char(cell.character);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void UseKeys(const std::string& keys) {
  ResetPlatformState();
  platformOptions.keys = keys;
  std::string error;
  // A failed ASSERT_TRUE leaves only this helper, so the calling test still runs on with the
  // failure recorded.
  ASSERT_TRUE(LoadKeyScript(error)) << error;
}

// The key x is a probe: a form that waited would take it and leave the script used up.
TEST(HelpScreen, ParameterFormWritesTheLinesWithoutWaiting) {
  UseKeys("x");
  InterpretParameter("?");
  // Indexed by CoprocessorType() to finish the word "with" in row 3: 0 gives "without 80x87", 2
  // gives "with 80287".
  const char* ending[] = {"out 80x87", " 8087", " 80287", " 80387"};
  const std::string expected[] = {
      "DAYGLOBE 3.1, 89/02/18",
      "  Shows the current sun position and the sunlit area on the earth.",
      std::string("  Produces 630x350 Color Graphics on an EGA/VGA monitor with") + ending[CoprocessorType()],
      "  Command Line parameters:",
      "    MAP1 .. MAPn  NOMAP - map type",
      "    LINEn NOLINE - latitude/longitude lines every n degrees",
      "    SHOWLL HIDELL - show or hide Latitude/Longitude numbers",
      "    MARK NOMARK CITY NOCITY - city names and locations",
      "    QUIET SOUND - beep on screen update",
      "    NORM REV LIGHT DARK SHOWCH HIDECH SHOWMN HIDEMN- screen handling",
      "    NONE TIME SUN FULL - legend information",
      "    FAST SLOW SUNANGLEx - computation control",
      "    CSET COLORnxxyy - change screen colors",
      "    NOCOPY - bypass this message on program start",
      "  Key entry parameters:",
      "    Function Key 1 or ? or H - Help (this screen)",
      "    F - Change display time to real time ratio",
      "    T - change absolute display time",
      "    R - restore display time and rate to system clock time",
      "    Z - zoom",
      "    D - measure distances",
      "    P - change command line parameters",
      "    X or Escape - return to DOS",
      "",
      "",
  };
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), expected[row - 1]) << row;
  EXPECT_EQ(Console().cells[0][0].attribute, 0x1E);
  EXPECT_EQ(Console().cells[24][79].attribute, 0x1E);  // cleared in yellow on blue
  // The cells keep their blue background, but the current attribute ends as yellow on black.
  EXPECT_EQ(Console().attribute, 0x0E);
  EXPECT_FALSE(ScriptUsedUp());  // no key was waited for
  EXPECT_EQ(Console().cursorRow, 24);
}

TEST(HelpScreen, StartFormPromptsOnRow25AndWaitsForAFreshKey) {
  UseKeys("a");
  PushKey('z', 0);  // typed before the prompt: does not count
  ShowHelpScreen(true);
  EXPECT_EQ(Row(25), std::string(19, ' ') + "Press any key to continue");
  // Had the early z ended the wait, the script's a would still be unread.
  EXPECT_TRUE(ScriptUsedUp());  // the wait took the script's key
  // The z is gone too, so it cannot be taken for an answer by whatever reads keys next.
  EXPECT_FALSE(KeyAvailable());
  EXPECT_EQ(Console().attribute, 0x0E);
}

}  // namespace
