// Main loop and keyboard commands: redraw, update, one command per pass; F, T, R, P, help, exit.
#include "driver/mainloop.h"

#include <cstring>

#include "config/help.h"
#include "config/params.h"
#include "config/settings.h"
#include "config/zones.h"
#include "driver/entry.h"
#include "driver/exit.h"
#include "driver/state.h"
#include "driver/update.h"
#include "graphics/graphics.h"
#include "map/measure.h"
#include "map/zoom.h"
#include "places/places.h"
#include "places/redraw.h"
#include "platform/platform.h"
#include "time/calendar.h"

namespace {

enum class Command : uint8_t { None, End, Rate, RealTime, Measure, Zoom, SetTime, Parameters, Help };

// The keys of each command. An extended key counts by its scan code, so F1
// (0, 59) is ";".
struct KeyCommand {
  const char* keys;
  Command command;
};

constexpr KeyCommand kKeyCommands[] = {
    {"\x1b" "Xx", Command::End},
    {"Ff", Command::Rate},
    {"Rr", Command::RealTime},
    {"Dd", Command::Measure},
    {"Zz", Command::Zoom},
    {"Tt", Command::SetTime},
    {"Pp", Command::Parameters},
    {"/;?Hh", Command::Help},
};

constexpr uint16_t kRatePromptIndent = 35;  // length of the F prompt

Command CommandOf(char key) {
  if (key == '\0' || key == ' ') return Command::None;
  for (const KeyCommand& k : kKeyCommands)
    if (std::strchr(k.keys, key) != nullptr) return k.command;
  return Command::None;
}

// F: the rate in hours per pass, typed after the prompt on the same line.
void RateDialogue() {
  SwitchScreen(kScreenText | kScreenResetDayNight, CurrentScreenSettings());
  do {
    ConsoleWrite("enter scale in hours per iteration ");
    g.timeRate = ReadNumber(0.0);
  } while (!EntryAccepted(kRatePromptIndent));
  g.mapDrawn = 0;
}

// P: parameters typed one per line until an empty one.
void ParameterDialogue() {
  SwitchScreen(kScreenText, CurrentScreenSettings());
  ConsoleClear();
  std::string paramText;
  do {
    ConsoleWrite("Enter parameter (null to end) - ");
    paramText = ConsoleReadLine(kParamTextMax);
    if (!paramText.empty() && !IsKeywordParameter(paramText)) ReportIgnoredParameter(paramText, "typed after P");
    InterpretParameter(paramText);
  } while (!paramText.empty());
  g.mapDrawn = 0;
  g.lastKey = ' ';
}

// Help: the help screen, then a wait for a fresh key (left in the buffer).
void HelpDialogue() {
  SwitchScreen(kScreenText, CurrentScreenSettings());
  ShowHelpScreen(false);
  ConsoleGotoXY(20, 25);
  ConsoleWrite("press any key to continue ...");
  DiscardWaitingKeys();
  WaitForKey();
  g.mapDrawn = 0;
}

// How much further the PC clock runs ahead of the display zone's clock at
// the display-zone time typed than now (days): 0 when the PC zone is the
// display zone, an hour when a daylight switch of only one of them lies
// between. Added to the shift, it makes the next legend show the time typed.
double ZoneGapChange(DayNumber typedTime) {
  DayNumber then = typedTime - ZoneOffset(zones.displayZone, g.universalTime);
  then = typedTime - ZoneOffset(zones.displayZone, then);  // the universal time of the time typed
  const double gapNow = ZoneOffset(zones.pcZone, g.universalTime) - ZoneOffset(zones.displayZone, g.universalTime);
  const double gapThen = ZoneOffset(zones.pcZone, then) - ZoneOffset(zones.displayZone, then);
  return gapThen - gapNow;
}

}  // namespace

void SetTimeDialogue() {
  SwitchScreen(kScreenText, CurrentScreenSettings());
  ConsoleClear();
  DateTime typed;
  do {
    typed = DayNumberToDate(g.legendTime);
    ConsoleWrite(" currently ");
    ConsoleWrite(FormatDateTime(g.legendTime));
    ConsoleEndLine();
    ConsoleWrite(" enter year month(1-12) day(1-31) hours minutes seconds ");
    ConsoleWrite(ZoneName(zones.displayZone, g.universalTime));
    ConsoleEndLine();

    // Each field is checked as soon as it is read, so that its caret stands
    // under it; the calendar is defined only inside these ranges.
    const int16_t year = ReadInteger(static_cast<int16_t>(typed.year));
    // The record's year field is unsigned, so a negative year expands as it is stored.
    const int fullYear = ExpandTypedYear(static_cast<uint16_t>(year));
    const bool yearValid = fullYear >= 1945 && fullYear <= 2099;
    if (!yearValid) MarkEntryField();
    const int16_t month = ReadInteger(static_cast<int16_t>(typed.month));
    const bool monthValid = month >= 1 && month <= 12;
    if (!monthValid) MarkEntryField();
    const int16_t day = ReadInteger(static_cast<int16_t>(typed.day));
    const int monthLength = yearValid && monthValid ? DaysInMonth(month, fullYear) : 31;
    if (day < 1 || day > monthLength) MarkEntryField();
    const int16_t hour = ReadInteger(static_cast<int16_t>(typed.hour));
    if (hour < 0 || hour > 23) MarkEntryField();
    const int16_t minute = ReadInteger(static_cast<int16_t>(typed.minute));
    if (minute < 0 || minute > 59) MarkEntryField();
    const int16_t second = ReadInteger(static_cast<int16_t>(typed.second));
    if (second < 0 || second > 59) MarkEntryField();

    typed.year = static_cast<uint16_t>(year);
    typed.month = static_cast<uint16_t>(month);
    typed.day = static_cast<uint16_t>(day);
    typed.hour = static_cast<uint16_t>(hour);
    typed.minute = static_cast<uint16_t>(minute);
    typed.second = static_cast<uint16_t>(second);
  } while (!EntryAccepted(0));

  typed.year = static_cast<uint16_t>(ExpandTypedYear(typed.year));
  const DayNumber typedTime = DateToDayNumber(typed);
  g.displayOffset = g.displayOffset + (typedTime - g.legendTime) + ZoneGapChange(typedTime) +
                    g.rateAccumulator / 24;
  g.rateAccumulator = 0;
  g.mapDrawn = 0;
}

void AcceptKey() {
  // lastKey is tested first: a look for input is not free of effects (it may
  // hand over the next scripted key).
  while ((g.lastKey == '\0' || g.lastKey == ' ') && KeyAvailable())
    g.lastKey = static_cast<char>(ReadKey());
}

void MainLoop() {
  for (;;) {
    if (CommandOf(g.lastKey) == Command::End) ExitProgram();
    g.lastKey = ' ';
    gd.drawColour = 15;
    keyTailMark = KeyTail();
    if (g.mapDrawn == 0) FullRedraw();
    if (!KeyArrived()) UpdateDisplay();
    AcceptKey();

    switch (CommandOf(g.lastKey)) {
      case Command::Rate: RateDialogue(); break;
      case Command::RealTime:
        g.displayOffset = 0;
        g.timeRate = 0;
        g.rateAccumulator = 0;
        break;
      case Command::Measure:
        RunMeasure(places.placeSlotLat, places.placeSlotLon);
        g.mapDrawn = 0;
        break;
      case Command::Zoom:
        RunZoom(places.placeSlotLat[1], places.placeSlotLon[1]);
        g.mapDrawn = 0;
        break;
      case Command::SetTime: SetTimeDialogue(); break;
      default: break;
    }
    if (g.timeRate != 0) g.rateAccumulator = g.rateAccumulator + g.timeRate;
    if (CommandOf(g.lastKey) == Command::Parameters) ParameterDialogue();
    if (CommandOf(g.lastKey) == Command::Help) HelpDialogue();

    // Keys typed meanwhile: only the last one counts, for the exit test.
    while (KeyWaiting()) g.lastKey = static_cast<char>(ReadKey());
  }
}
