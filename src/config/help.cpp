// Help screen: the summary of keyword parameters and keys, written on the
// text console, with the start-up beep and wait.
#include "config/help.h"

#include <cstdint>

#include "platform/platform.h"

// Prints a fixed text one line at a time on the text console and completes the third line with an
// ending chosen by the coprocessor that is detected. At program start it goes on to beep, prompt
// and block until a key is pressed; called for the HELP keyword it returns right after the text.
// On both paths the console attribute is set back to kConsoleAttribute last.
const char* const helpLines[kHelpLineCount] = {
    "DAYGLOBE 3.1, 89/02/18",
    "  Shows the current sun position and the sunlit area on the earth.",
    "  Produces 630x350 Color Graphics on an EGA/VGA monitor with",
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
};

const char* const coprocessorEndings[4] = {"out 80x87", " 8087", " 80287", " 80387"};

namespace {

constexpr int kCoprocessorLine = 2;        // line 3 carries the coprocessor ending
constexpr uint8_t kHelpAttribute = 0x1E;   // yellow on blue
constexpr int kBeepHertz = 440;
constexpr int kBeepMilliseconds = 250;
constexpr int kPromptColumn = 20;
constexpr int kPromptRow = 25;

}  // namespace

void ShowHelpScreen(bool atStart) {
  ConsoleSetAttribute(kHelpAttribute);
  ConsoleClear();
  for (int i = 0; i < kHelpLineCount; ++i) {
    ConsoleWrite(helpLines[i]);
    if (i == kCoprocessorLine) {
      int coprocessor = CoprocessorType();
      // Any other indication is shown as 0, which keeps the index inside the four endings.
      if (coprocessor < 0 || coprocessor > 3) coprocessor = 0;
      ConsoleWrite(coprocessorEndings[coprocessor]);
    }
    ConsoleEndLine();
  }
  if (atStart) {
    StartTone(kBeepHertz);
    Delay(kBeepMilliseconds);
    StopTone();
    ConsoleGotoXY(kPromptColumn, kPromptRow);
    ConsoleWrite("Press any key to continue");
    // Only a key pressed after the prompt counts.
    DiscardWaitingKeys();
    WaitForKey();
    // Keys still queued after the wait are dropped here, so that they are not taken as later
    // input.
    DiscardWaitingKeys();
  }
  ConsoleSetAttribute(kConsoleAttribute);
}
