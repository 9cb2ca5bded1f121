// Background runs: the options of --every, --wallpaper, --root and
// --window-id together, the deadlines, the session lock and the programs a
// setter runs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/backend.h"

namespace {

// Runs ParseCommandLine on args as if typed after the program name. Options and error are reset
// first, so a test can pass the same two variables again and see nothing left over from its
// previous call. The positional parameters and the help flag are dropped.
bool Parse(std::vector<std::string> args, PlatformOptions& options, std::string& error) {
  args.insert(args.begin(), "dayglobe");
  std::vector<char*> argv;
  // The pointers lead into the strings of args itself, so they are taken only after the insert:
  // inserting moves the strings, and a short string carries its characters with it.
  for (std::string& a : args) argv.push_back(a.data());
  std::vector<std::string> parameters;
  bool help = false;
  options = PlatformOptions{};
  error.clear();
  return ParseCommandLine(int(argv.size()), argv.data(), options, parameters, help, error);
}

}  // namespace

TEST(BackgroundOptions, BadInputIsRefusedWithAMessageNamingIt) {
  // The --root cases must not depend on whether the tests themselves were started with this
  // variable set.
  unsetenv("XSCREENSAVER_WINDOW");
  struct Case {
    std::vector<std::string> args;
    const char* message;  // a part of the message
  };
  // Several cases sit just past a limit: 9s against the minimum of 10s, and 0x100000000, one more
  // than the largest 32-bit window number.
  const Case cases[] = {
      {{"--every", "0", "--snapshot", "a.png"}, "not \"0\""},
      {{"--every", "5x", "--snapshot", "a.png"}, "not \"5x\""},
      {{"--every", "9s", "--snapshot", "a.png"}, "10s at least"},
      {{"--every", "1m"}, "--every needs --snapshot"},
      {{"--every", "1m", "--snapshot", "a.png", "--tty"}, "headless"},
      {{"--every", "1m", "--snapshot", "a-%d.png", "--frames", "3", "--step", "1h"}, "do not go together"},
      {{"--wallpaper", "--snapshot", "a.png"}, "leave out --snapshot"},
      {{"--wallpaper-command", "feh"}, "belongs to --wallpaper"},
      {{"--window-id", "12abc"}, "not \"12abc\""},
      {{"--window-id", "0"}, "not \"0\""},
      {{"--window-id", "0x"}, "not \"0x\""},
      {{"--window-id", "0x100000000"}, "not \"0x100000000\""},
      {{"--window-id", "-5"}, "not \"-5\""},
      {{"--root", "--window-id", "7"}, "not both"},
      {{"--root", "--wallpaper"}, "choose one"},
      {{"--root", "--headless"}, "leave out --headless"},
  };
  for (const Case& c : cases) {
    PlatformOptions options;
    std::string error;
    // The failure text reads args[1], so each case needs two arguments or more.
    EXPECT_FALSE(Parse(c.args, options, error)) << c.args[0] << " " << c.args[1];
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(BackgroundOptions, WhatTheOptionsImply) {
  PlatformOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"--wallpaper"}, options, error)) << error;
  EXPECT_EQ(options.everySeconds, 300);
  EXPECT_EQ(options.frontend, Frontend::Headless);
  ASSERT_TRUE(Parse({"--wallpaper", "--every", "10s", "--wallpaper-command", "/bin/true"}, options, error)) << error;
  EXPECT_EQ(options.everySeconds, 10);
  EXPECT_EQ(options.wallpaperCommand, "/bin/true");
  // Two hours are 2 * 3600 = 7200 seconds. A plain --every run must not turn on the wallpaper.
  ASSERT_TRUE(Parse({"--every", "2h", "--snapshot", "a.png"}, options, error)) << error;
  EXPECT_EQ(options.everySeconds, 7200);
  EXPECT_FALSE(options.wallpaper);

  // Window numbers as xwininfo shows them, and xscreensaver's window for --root.
  ASSERT_TRUE(Parse({"--window-id", "0x1a00003"}, options, error)) << error;
  EXPECT_EQ(options.windowId, 0x1a00003u);
  EXPECT_EQ(options.frontend, Frontend::Window);
  // The value may also be joined with an equals sign and be decimal; 4294967295 is 0xFFFFFFFF, the
  // largest number accepted.
  ASSERT_TRUE(Parse({"--window-id=4294967295"}, options, error)) << error;
  EXPECT_EQ(options.windowId, 0xFFFFFFFFu);
  // With the variable set, --root becomes an ordinary window number and rootWindow stays false;
  // capital hex digits are read too.
  setenv("XSCREENSAVER_WINDOW", "0x2E00007", 1);
  ASSERT_TRUE(Parse({"--root"}, options, error)) << error;
  EXPECT_EQ(options.windowId, 0x2E00007u);
  EXPECT_FALSE(options.rootWindow);
  // An unreadable value is an error naming the variable, not a silent fall back to the root
  // window.
  setenv("XSCREENSAVER_WINDOW", "junk", 1);
  EXPECT_FALSE(Parse({"--root"}, options, error));
  EXPECT_NE(error.find("XSCREENSAVER_WINDOW"), std::string::npos) << error;
  unsetenv("XSCREENSAVER_WINDOW");
  ASSERT_TRUE(Parse({"--root"}, options, error)) << error;
  EXPECT_TRUE(options.rootWindow);
  EXPECT_EQ(options.windowId, 0u);
}

TEST(BackgroundDeadlines, TheNextMultipleOfTheIntervalStrictlyAfterNow) {
  struct Case {
    int64_t now, every, next;
  };
  // Deadlines are counted from the epoch, not from the start of the run: with 300, a now of 299
  // gives 300 but 300 gives 600. Below zero the division has to round down: -1 / 10 truncated is
  // 0, and the multiple after it would be 10 instead of 0.
  const Case cases[] = {
      {0, 300, 300},
      {1, 300, 300},
      {299, 300, 300},
      {300, 300, 600},                          // on a deadline: the next one
      {1780315199, 60, 1780315200},             // a minute's last second
      {1780272000, 86400, 1780272000 + 86400},  // days from midnight UTC
      {1780315200, 86400, 1780272000 + 86400},
      {-1, 10, 0},                              // before 1970 too
      {-10, 10, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(NextDeadline(c.now, c.every), c.next) << c.now << " " << c.every;
}

TEST(WallpaperSetters, TheFirstDesktopKnownElseWhatTheDisplaysOffer) {
  struct Case {
    const char* desktops;
    bool wayland, x11;
    const char* setter;
  };
  // The desktops are a colon-separated list, and names that are not known are passed over, as
  // Budgie is. Names match whole, so GNOMEX is not GNOME. With no match, Wayland gives sway, X11
  // alone gives the root window, and neither gives an empty title.
  const Case cases[] = {
      {"ubuntu:GNOME", true, true, "GNOME"},
      {"Budgie:GNOME", false, true, "GNOME"},
      {"unity", false, true, "GNOME"},           // case ignored
      {"X-Cinnamon", false, true, "Cinnamon"},
      {"MATE", false, true, "MATE"},
      {"KDE", true, false, "KDE Plasma"},
      {"sway", true, false, "sway"},
      {"Hyprland", true, true, "sway"},
      {"XFCE", false, true, "X11 root window"},  // not listed: the root window
      {"", false, true, "X11 root window"},
      {"", true, true, "sway"},                  // Wayland first: X there is XWayland
      {"::", true, false, "sway"},
      {"GNOME-Flashback:GNOME", false, true, "GNOME"},
      {"GNOMEX", false, false, ""},
      {"", false, false, ""},                    // nothing to set
  };
  for (const Case& c : cases)
    EXPECT_EQ(WallpaperSetterTitle(c.desktops, c.wayland, c.x11), c.setter) << '"' << c.desktops << '"';
}

TEST(SessionLock, ASecondHolderIsRefusedAndToldTheFirstOnesPid) {
  const std::string path = testing::TempDir() + "dayglobe-lock-test.lock";
  // Start without a file left behind by an earlier run.
  unlink(path.c_str());
  int first = -1, second = -1, error = 0;
  long holder = -1;
  ASSERT_TRUE(TakeLock(path, first, holder, error)) << error;
  // Both attempts come from this one process, so the lock has to exclude its own holder as well;
  // POSIX fcntl record locks would let the second one through.
  EXPECT_FALSE(TakeLock(path, second, holder, error));
  EXPECT_EQ(holder, long(getpid()));
  EXPECT_EQ(second, -1);
  ReleaseLock(first);
  EXPECT_TRUE(TakeLock(path, second, holder, error)) << error;  // free again once given back
  ReleaseLock(second);
  unlink(path.c_str());
}

TEST(Programs, RunDirectlyWithTheirArgumentsAndTheirEndIsSeen) {
  const std::string out = testing::TempDir() + "dayglobe-args.txt";
  int error = 0, status = 0;
  // No shell: the ; and the $ reach the program as they are.
  int pid = StartProgram({"sh", "-c", "printf '%s|' \"$@\" > \"$0\"", out, "a b", "$HOME;x"}, false, error);
  ASSERT_GT(pid, 0) << error;
  // The output file is complete only once the program has ended, so the wait comes before the
  // reading.
  ASSERT_TRUE(AwaitProgram(pid, std::chrono::seconds(10), status));
  EXPECT_EQ(DescribeWaitStatus(status), "exit code 0");
  std::ifstream file(out);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // In sh -c the first argument after the script is $0, here the output path, and the rest are
  // "$@". printf repeats its format for each of them, so the bars show that "a b" stayed one
  // argument.
  EXPECT_EQ(text, "a b|$HOME;x|");
  unlink(out.c_str());

  // A program that can't be found is reported by the start itself, with errno, not later as an
  // exit code.
  EXPECT_EQ(StartProgram({"dayglobe-no-such-program"}, false, error), -1);
  EXPECT_EQ(error, ENOENT);

  // One that keeps running is still running after the wait, and ends when asked.
  pid = StartProgram({"sleep", "30"}, true, error);
  ASSERT_GT(pid, 0) << error;
  EXPECT_FALSE(AwaitProgram(pid, std::chrono::milliseconds(50), status));
  EXPECT_EQ(getpgid(pid), pid);  // in a process group of its own
  EndProgram(pid);
  // A result of -1 means there is no such child left to wait for; 0 would mean that it was still
  // running.
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1);  // reaped
  pid = StartProgram({"sh", "-c", "exit 3"}, false, error);
  ASSERT_TRUE(AwaitProgram(pid, std::chrono::seconds(10), status));
  // The status is the raw value from wait, not the exit code: on Linux, exit 3 arrives as 3 * 256
  // = 768.
  EXPECT_EQ(DescribeWaitStatus(status), "exit code 3");
}
