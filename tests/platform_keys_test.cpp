// Command line split, key script parsing and the headless delivery of keys,
// shift state, mouse and display passes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/backend.h"

namespace {

// Starts a headless platform with this key script.
void StartHeadless(const std::string& keys) {
  // Starts from default options, so a clock or zone setting from an earlier test does not carry
  // over.
  platformOptions = PlatformOptions{};
  platformOptions.frontend = Frontend::Headless;
  platformOptions.keys = keys;
  std::string error;
  // A failed ASSERT returns from this helper alone, and the calling test goes on. gtest allows
  // ASSERT in functions returning void, hence no result here.
  ASSERT_TRUE(PlatformStart(error)) << error;
}

struct CommandLine {
  std::vector<std::string> args;
  bool ok;
  std::vector<std::string> parameters;
};

bool Split(std::vector<std::string> args, PlatformOptions& options,
           std::vector<std::string>& parameters, bool& help, std::string& error) {
  // The parser expects the program's name in front, as in main. It goes in before the pointers are
  // taken, since inserting moves the strings. args is a copy held for the whole call because argv
  // points into its writable buffers.
  args.insert(args.begin(), "dayglobe");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return ParseCommandLine(int(argv.size()), argv.data(), options, parameters, help, error);
}

}  // namespace

TEST(CommandLine, OptionsAreTakenOutAndParametersKeepTheirOrder) {
  PlatformOptions options;
  std::vector<std::string> parameters;
  // Starts as true, so the check below shows that the parser clears it.
  bool help = true;
  std::string error;
  // Options and parameters are mixed on purpose, with values given both after a space and after an
  // equals sign.
  ASSERT_TRUE(Split({"map2", "--headless", "LINE30", "--at", "1989-02-18T12:30:05", "--keys=x\\n",
                     "--fps", "0", "CITY", "--data", "/d", "--local-clock", "NOCOPY"},
                    options, parameters, help, error))
      << error;
  EXPECT_EQ(parameters, (std::vector<std::string>{"map2", "LINE30", "CITY", "NOCOPY"}));
  EXPECT_FALSE(help);
  EXPECT_EQ(options.frontend, Frontend::Headless);
  EXPECT_TRUE(options.haveAt);
  EXPECT_EQ(options.atUnixSeconds, 603808205);  // 1989-02-18 12:30:05 as seconds since 1970
  // The script is stored as typed, a backslash and an n; turning that into Enter is left to
  // ParseKeyScript.
  EXPECT_EQ(options.keys, "x\\n");
  EXPECT_EQ(options.fps, 0);
  EXPECT_EQ(options.dataDir, "/d");
  EXPECT_TRUE(options.localClock);

  PlatformOptions other;
  ASSERT_TRUE(Split({"--help", "--tty"}, other, parameters, help, error));
  EXPECT_TRUE(help);
  EXPECT_EQ(other.frontend, Frontend::Terminal);
}

TEST(CommandLine, BadOptionsAreRefusedWithAMessage) {
  // Covers an unknown option, a missing value, an impossible date, a space in place of the T, hour
  // 24, a negative rate (0 is accepted above), a scale that is no number, an unknown key name and
  // a value on an option that takes none.
  const std::vector<std::vector<std::string>> bad = {
      {"--frobnicate"},         {"--at"},
      {"--at", "1989-02-30T00:00:00"}, {"--at", "1989-02-18 12:30:05"},
      {"--at", "1989-02-18T24:00:00"}, {"--fps", "-1"},
      {"--scale", "x"},         {"--keys", "{nokey}"},
      {"--headless=1"},
  };
  for (const auto& args : bad) {
    PlatformOptions options;
    std::vector<std::string> parameters;
    bool help;
    std::string error;
    EXPECT_FALSE(Split(args, options, parameters, help, error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

// Both ends of the calendar are inclusive: the first second of 1945 and the last of 2099 pass. The
// message tells a year out of range from a date that does not exist and from a bad time of day.
TEST(CommandLine, AtInstantsOutsideTheCalendarOrTheYearAreRefused) {
  struct Case { const char* at; const char* message; } cases[] = {
      {"1900-01-01T00:00:00", "--at 1900-01-01T00:00:00: the calendar runs from 1945 to 2099"},
      {"1944-12-31T23:59:59", "--at 1944-12-31T23:59:59: the calendar runs from 1945 to 2099"},
      {"2100-01-01T00:00:00", "--at 2100-01-01T00:00:00: the calendar runs from 1945 to 2099"},
      {"1989-02-29T00:00:00", "--at 1989-02-29T00:00:00: no such date"},
      {"1989-13-01T00:00:00", "--at 1989-13-01T00:00:00: no such date"},
      {"1989-02-18T24:00:00", "--at 1989-02-18T24:00:00: no such time of day"},
      {"1989-02-18 12:30:05", "--at wants YYYY-MM-DDTHH:MM:SS, not \"1989-02-18 12:30:05\""},
      {"1945-01-01T00:00:00", ""},
      {"2099-12-31T23:59:59", ""},
  };
  for (const Case& c : cases) {
    PlatformOptions options;
    std::vector<std::string> parameters;
    bool help;
    std::string error;
    EXPECT_EQ(Split({"--at", c.at}, options, parameters, help, error), *c.message == 0) << c.at;
    // Compares on success as well, where the error must have stayed empty.
    EXPECT_EQ(error, c.message);
  }
}

TEST(CommandLine, ATimeLapseEndsInsideTheCalendar) {
  // The cases below hold pointers into this string, so it must live as long as they do.
  const std::string pastTheEnd =
      "the time-lapse would run past 2099, where the calendar ends: fewer --frames or a shorter --step";
  // The last frame lies frames - 1 steps after the start. From 1 December, 31 daily frames end on
  // 31 December and pass, while the 32nd would fall on 1 January 2100. Likewise two frames from
  // 23:59:58 end at 23:59:59, and a third would reach midnight.
  struct Case { const char* at; const char* frames; const char* step; const char* message; } cases[] = {
      {"2099-12-01T00:00:00", "31", "1d", ""},
      {"2099-12-01T00:00:00", "32", "1d", pastTheEnd.c_str()},
      {"2099-12-31T23:59:58", "2", "1s", ""},
      {"2099-12-31T23:59:58", "3", "1s", pastTheEnd.c_str()},
      // Far past the end: no wrap-around of the year brings it back.
      {"2026-01-01T00:00:00", "999999", "3650d", pastTheEnd.c_str()},
  };
  for (const Case& c : cases) {
    PlatformOptions options;
    std::vector<std::string> parameters;
    bool help;
    std::string error;
    EXPECT_EQ(Split({"--at", c.at, "--frames", c.frames, "--step", c.step, "--snapshot", "d.gif"}, options,
                    parameters, help, error),
              *c.message == 0)
        << c.at << " " << c.frames;
    EXPECT_EQ(error, c.message);
  }
}

TEST(CommandLine, SnapshotsArePngOrGifByNameAndATimeLapseHasFrames) {
  const std::string notAPicture = "--snapshot writes a PNG or a GIF: name it FILE.png or FILE.gif, not ";
  // What counts is the ending after the last dot, in upper or lower case: X.GIF passes, while a
  // bare "png" and x.png.tmp do not. The last case has no --step, yet the message is about the
  // frame count, repeated as typed.
  struct Case { std::vector<std::string> args; std::string message; } cases[] = {
      {{"--snapshot", "x.png"}, ""},
      {{"--snapshot", "dir.d/X.GIF"}, ""},
      {{"--snapshot", "x.jpg"}, notAPicture + "\"x.jpg\""},
      {{"--snapshot", "png"}, notAPicture + "\"png\""},
      {{"--snapshot", "x.png.tmp"}, notAPicture + "\"x.png.tmp\""},
      {{"--frames", "3", "--step", "1h", "--snapshot", "d-%02d.jpg"}, notAPicture + "\"d-%02d.jpg\""},
      {{"--frames", "0", "--step", "1h", "--snapshot", "d.gif"}, "--frames must be at least 1, not 0"},
      {{"--frames", "000", "--snapshot", "d.gif"}, "--frames must be at least 1, not 000"},
  };
  for (const Case& c : cases) {
    PlatformOptions options;
    std::vector<std::string> parameters;
    bool help;
    std::string error;
    EXPECT_EQ(Split(c.args, options, parameters, help, error), c.message.empty()) << c.args[1];
    EXPECT_EQ(error, c.message);
  }
}

TEST(KeyScript, ParsesCharactersNamedKeysTogglesMouseAndPasses) {
  std::vector<ScriptItem> items;
  std::string error;
  // In the script itself this is a, backslash n, a real line feed and {ENTER}, so three Enter keys
  // follow the a. The end is an escaped brace and an escaped backslash, which come out as plain
  // characters.
  ASSERT_TRUE(ParseKeyScript("a\\n\n{ENTER}{f1}{ctrl-down}{ctrl}{alt}{mouse 10 20 3}{pass}\\{\\\\", items, error));
  struct Expect {
    ScriptKind kind;
    int character, scanCode;
  };
  // Plain characters carry scan code 0, Enter is 13 with 0x1C, and extended keys have character 0
  // with their code. {ctrl-down} is such a key, whereas {ctrl} is a toggle of its own kind.
  const Expect expected[] = {
      {ScriptKind::Key, 'a', 0},   {ScriptKind::Key, 13, 0x1C}, {ScriptKind::Key, 13, 0x1C},
      {ScriptKind::Key, 13, 0x1C}, {ScriptKind::Key, 0, 59},    {ScriptKind::Key, 0, 164},
      {ScriptKind::Ctrl, 0, 0},    {ScriptKind::Alt, 0, 0},     {ScriptKind::Mouse, 0, 0},
      {ScriptKind::Pass, 0, 0},    {ScriptKind::Key, '{', 0},   {ScriptKind::Key, '\\', 0},
  };
  // Must hold before the loop, which would otherwise index past the end of expected.
  ASSERT_EQ(items.size(), std::size(expected));
  for (size_t i = 0; i < items.size(); i++) {
    EXPECT_EQ(items[i].kind, expected[i].kind) << i;
    EXPECT_EQ(items[i].character, expected[i].character) << i;
    EXPECT_EQ(items[i].scanCode, expected[i].scanCode) << i;
  }
  EXPECT_EQ(items[8].x, 10);
  EXPECT_EQ(items[8].y, 20);
  EXPECT_EQ(items[8].buttons, 3);

  // An unclosed brace, too few or too many mouse numbers and an unknown key name each make the
  // parse fail.
  for (const char* bad : {"{up", "{mouse 1 2}", "{mouse 1 2 3 4}", "{f13}"})
    EXPECT_FALSE(ParseKeyScript(bad, items, error)) << bad;
}

// KeyAvailable and ReadKey move a script key into the buffer when it is empty, while KeyWaiting
// and KeyTail just look. The tail changes when a key is put in, which is how the test sees a
// delivery.
TEST(KeyDelivery, OneKeyPerLookIntoAnEmptyBufferAndNotIntoADrain) {
  StartHeadless("xy{f1}");
  const uint16_t tail = KeyTail();
  EXPECT_EQ(KeyTail(), tail);  // looking at the tail types nothing
  ASSERT_TRUE(KeyAvailable());
  EXPECT_NE(KeyTail(), tail);
  EXPECT_TRUE(KeyAvailable());  // a waiting key takes no second one
  EXPECT_EQ(ReadKey(), 'x');
  EXPECT_FALSE(KeyWaiting());    // a drain takes nothing from the script ...
  ASSERT_TRUE(KeyAvailable());   // ... the key fetch does
  EXPECT_EQ(ReadKey(), 'y');
  EXPECT_EQ(ReadKey(), 0);       // blocking read: the extended key comes as 0 ...
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 59);      // ... then its code
  EXPECT_FALSE(KeyAvailable());  // used up
}

TEST(KeyDelivery, DiscardsAroundAWaitTakeOnlyTheKeyThatAnswersIt) {
  // The start-up help: discard, wait, discard; the rest of the script is
  // left for the main loop.
  StartHeadless("{enter}F1\n");
  // Nothing is in the buffer yet, and discarding takes nothing from the script. The wait then
  // brings in Enter, and the second discard drops that one key, leaving F, 1 and Enter.
  DiscardWaitingKeys();
  WaitForKey();
  DiscardWaitingKeys();
  ASSERT_TRUE(KeyAvailable());
  EXPECT_EQ(ReadKey(), 'F');
  // The line read goes on where ReadKey stopped: it takes the 1 and ends at the line feed.
  EXPECT_EQ(ConsoleReadLine(80), "1");
}

TEST(KeyDelivery, TailWrapsAroundTheSixteenSlotBuffer) {
  StartHeadless(std::string(40, 'k'));
  std::vector<uint16_t> tails;
  // Twenty keys pass through sixteen slots, so the tail has to wrap at least once; the script
  // holds forty and cannot run out.
  for (int i = 0; i < 20; i++) {
    ASSERT_TRUE(KeyAvailable() || KeyAvailable());
    tails.push_back(KeyTail());
    EXPECT_EQ(ReadKey(), 'k');
  }
  for (uint16_t t : tails) {
    EXPECT_GE(t, kKeyBufferStart);
    // A slot takes two bytes, so valid tails run from the start up to, but not including, start
    // plus twice the slot count.
    EXPECT_LT(t, kKeyBufferStart + 2 * kKeySlots);
  }
  for (size_t i = 1; i < tails.size(); i++) EXPECT_NE(tails[i], tails[i - 1]);
}

TEST(KeyDelivery, UsedUpScriptTypesEachLooksEndKey) {
  StartHeadless("a");
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_FALSE(KeyAvailable());  // the key fetch: nothing, passes go on
  EXPECT_EQ(ReadKey(), 27);      // a wait: Escape
  // The wait leaves its Escape in the buffer, so KeyWaiting sees it and the read after it takes
  // that same key.
  WaitForKey();
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_EQ(ConsoleReadLine(80), "");  // a line read: Enter
  EXPECT_FALSE(KeyWaiting());
  LookForPointerInput();               // a pointer read: Escape, the tool ends
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 27);
}

TEST(KeyDelivery, PassInAPointerReadCompletesAtTheNextRead) {
  // No display pass is completed between the two looks. The first look starts the wait and types
  // nothing; the second ends it and delivers Escape.
  StartHeadless("{pass}{esc}");
  LookForPointerInput();
  EXPECT_FALSE(KeyWaiting());
  LookForPointerInput();
  ASSERT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 27);
}

// DisplayPassCompleted returns true when the run should end, so it stays false while script items
// remain. A {pass} is met by a pass completed after the item was reached, not by one before.
TEST(KeyDelivery, PassWaitsForOneMoreCompletedPass) {
  StartHeadless("a{pass}{pass}b");
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_FALSE(DisplayPassCompleted());
  // Looking repeatedly does not count as a pass, so b stays back however often the keys are
  // polled.
  for (int i = 0; i < 3; i++) EXPECT_FALSE(KeyAvailable());  // the first {pass} notes its pass
  EXPECT_FALSE(DisplayPassCompleted());
  EXPECT_FALSE(KeyAvailable());  // first wait met, the second one starts
  EXPECT_FALSE(DisplayPassCompleted());
  ASSERT_TRUE(KeyAvailable());
  EXPECT_EQ(ReadKey(), 'b');
  EXPECT_TRUE(DisplayPassCompleted());  // used up, and one more pass done
}

TEST(KeyDelivery, BlockingReadPassesOverAPassWait) {
  // While the read blocks, no display pass can be completed, so honouring the wait would hang
  // here.
  StartHeadless("{pass}q");
  EXPECT_EQ(ReadKey(), 'q');
}

TEST(HeadlessEnd, EndsOnePassAfterTheScriptIsUsedUp) {
  StartHeadless("");
  EXPECT_TRUE(DisplayPassCompleted());  // no keys: the first pass ends the run

  StartHeadless("r");
  EXPECT_FALSE(DisplayPassCompleted());  // r not typed yet
  ASSERT_TRUE(KeyAvailable());
  // An empty script is not enough to end the run: a key still in the buffer has to be read first,
  // or its effect would not be drawn.
  EXPECT_FALSE(DisplayPassCompleted());  // r still waiting in the buffer
  EXPECT_EQ(ReadKey(), 'r');
  EXPECT_TRUE(DisplayPassCompleted());
}

TEST(ShiftAndTicks, TogglesHoldCtrlAndAltAndTicksAdvancePerReading) {
  // A toggle is consumed by a look but is no key, so KeyAvailable returns false each time. Ctrl is
  // bit 4 and Alt bit 8: the state goes 0, 4, 12 and, with Ctrl released, 8.
  StartHeadless("{ctrl}{alt}{ctrl}");
  EXPECT_EQ(ShiftState(), 0);
  EXPECT_FALSE(KeyAvailable());
  EXPECT_EQ(ShiftState(), 4);
  EXPECT_FALSE(KeyAvailable());
  EXPECT_EQ(ShiftState(), 12);
  EXPECT_FALSE(KeyAvailable());
  EXPECT_EQ(ShiftState(), 8);
  const uint8_t t = TickCount();
  // The count is one byte and moves by one per reading; the cast makes the comparison hold when it
  // wraps from 255 to 0.
  EXPECT_EQ(TickCount(), uint8_t(t + 1));
  EXPECT_EQ(TickCount(), uint8_t(t + 2));
}

TEST(HeadlessMouse, AnswersFromTheScriptWithinItsRange) {
  StartHeadless("");
  // A headless mouse exists when the script has a mouse item; without one the reset answers 0.
  EXPECT_FALSE(MouseDriverInstalled());
  EXPECT_EQ(MouseReset(), 0);

  StartHeadless("{mouse 700 -5 1}{mouse 100 50 0}x");
  ASSERT_TRUE(MouseDriverInstalled());
  EXPECT_GT(MouseReset(), 0);
  int x, y, b;
  // Each look takes one mouse item. The first asks for 700, -5 and is held to the edges of the 640
  // by 350 screen, giving 639, 0.
  LookForPointerInput();
  MouseState(x, y, b);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(b, 1);
  // The narrower range applies to later positions: the 100 of the next item becomes 80, while its
  // y of 50 is untouched.
  MouseSetRangeX(0, 80);
  LookForPointerInput();
  MouseState(x, y, b);
  EXPECT_EQ(x, 80);
  EXPECT_EQ(y, 50);
  EXPECT_EQ(b, 0);
  // A position set by the program is held to the ranges too: -3 becomes 0 and 500 becomes 349.
  MouseSetPosition(-3, 500);
  LookForPointerInput();  // delivers x into the key buffer
  MouseState(x, y, b);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 349);
  EXPECT_TRUE(KeyWaiting());
}

TEST(UserBreak, InterruptEndsWithCode255AtTheNextInputCheck) {
  StartHeadless("a");
  // Sets the flag directly, in place of a real interrupt. The next input check throws and clears
  // it, so the call after the try block delivers a as usual.
  plat.userBreak = 1;
  try {
    KeyAvailable();
    FAIL() << "no break";
  } catch (const RunErrorException& e) {
    EXPECT_EQ(e.code, 255);
  }
  EXPECT_TRUE(KeyAvailable());  // the break is taken once
}

TEST(HeadlessClock, AtInstantStandsStill) {
  platformOptions = PlatformOptions{};
  platformOptions.frontend = Frontend::Headless;
  platformOptions.haveAt = true;
  // The last second the calendar allows. Reading twice shows that the clock neither runs on nor
  // rolls over into 2100.
  platformOptions.atUnixSeconds = 4102444799;  // 2099-12-31T23:59:59
  std::string error;
  ASSERT_TRUE(PlatformStart(error));
  for (int i = 0; i < 2; i++) {
    const ClockReading c = ReadClock();
    EXPECT_EQ(c.year, 2099);
    EXPECT_EQ(c.month, 12);
    EXPECT_EQ(c.day, 31);
    EXPECT_EQ(c.hour, 23);
    EXPECT_EQ(c.minute, 59);
    EXPECT_EQ(c.second, 59);
  }
}

TEST(HeadlessClock, ALocalClockStepsInRealTimeAcrossADaylightSwitch) {
  // New York springs forward at 02:00 local on 2024-03-10: an hour after
  // 01:30 EST the local clock reads 03:30 EDT, not the skipped 02:30.
  const char* savedZone = std::getenv("TZ");
  // A copy, because setenv may invalidate what getenv returned; savedZone is later tested just for
  // null.
  const std::string saved = savedZone ? savedZone : "";
  setenv("TZ", "America/New_York", 1);
  // The C library takes up a changed TZ at this call, so it is needed here and again after the old
  // value is restored.
  tzset();
  platformOptions = PlatformOptions{};
  platformOptions.frontend = Frontend::Headless;
  platformOptions.haveAt = true;
  platformOptions.localClock = true;
  // With localClock the number is a wall-clock time written as if it were UTC, not a true instant:
  // 5400 seconds past midnight is 01:30 in New York.
  platformOptions.atUnixSeconds = 1710034200;  // 2024-03-10T01:30:00 as read
  std::string error;
  ASSERT_TRUE(PlatformStart(error));
  struct Step { int64_t offset; uint16_t hour, minute; };
  const Step steps[] = {{0, 1, 30}, {3600, 3, 30}, {7200, 4, 30}};
  for (const Step& step : steps) {
    // Moves the clock on in real seconds. 3600 gives 03:30, as the switch skips an hour, and 7200
    // gives 04:30; adding to the wall-clock time would give 02:30 and 03:30.
    plat.clockOffsetSeconds = step.offset;
    const ClockReading c = ReadClock();
    EXPECT_EQ(c.day, 10) << step.offset;
    EXPECT_EQ(c.hour, step.hour) << step.offset;
    EXPECT_EQ(c.minute, step.minute) << step.offset;
  }
  // plat is shared by all tests, so the offset is cleared for those that follow.
  plat.clockOffsetSeconds = 0;
  if (savedZone) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}
