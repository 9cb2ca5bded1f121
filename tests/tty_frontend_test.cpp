// The terminal frontend on a pseudo-terminal: keys typed arrive as PC codes,
// Space and Tab click the mouse buttons only while the mouse is being read
// (one reading each), the bell rings at most once a second, the status line
// shows the title and the hint, and the terminal is given back at the stop;
// the start's questions and what the answers choose.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "graphics/graphics.h"
#include "platform/tty_terminal.h"

namespace {

class TerminalFrontend : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_col = 100, size.ws_row = 30;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    UseTerminalFiles(slave, slave);
    tcgetattr(slave, &before);
    setenv("DAYGLOBE_TTY", "sextants,truecolor", 1);
    platformOptions = PlatformOptions{};
    platformOptions.frontend = Frontend::Terminal;
    gd = GraphicsDevice{};
    InstallPictureSource();
    UseLinkedFrontend(Frontend::Terminal, DayglobeTerminalModule());
    std::string error;
    started = PlatformStart(error);
    ASSERT_TRUE(started) << error;
  }
  void TearDown() override {
    if (started) PlatformStop();
    UseTerminalFiles(STDIN_FILENO, STDOUT_FILENO);
    close(slave), close(master);
  }
  void Type(const std::string& bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // Everything the frontend has written so far.
  std::string Sent() {
    std::string out;
    char buffer[65536];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) return out;
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) return out;
      out.append(buffer, size_t(n));
    }
  }
  // A look for input that takes what was typed (the pump's rate limit aside).
  bool Look() {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    tty.lastPump = {};
    return KeyAvailable();
  }
  int master = -1, slave = -1;
  termios before{};
  bool started = false;
};

int MouseButtons() {
  tty.lastPump = {};
  int x, y, b;
  MouseState(x, y, b);
  return b;
}

}  // namespace

TEST_F(TerminalFrontend, KeysArriveAndTheTerminalIsGivenBack) {
  Type("a\x1b[1;5C\r");
  ASSERT_TRUE(Look());
  for (uint8_t c : {uint8_t('a'), uint8_t(0), uint8_t(116), uint8_t(13)}) EXPECT_EQ(ReadKey(), c);
  Type("\x03");
  Look();
  EXPECT_THROW(Look(), RunErrorException);  // Ctrl-C: the user break

  Sent();
  PlatformStop();
  started = false;
  const std::string restore = Sent();
  EXPECT_NE(restore.find("\x1b[?1049l"), std::string::npos);  // the main screen back
  EXPECT_NE(restore.find("\x1b[?25h"), std::string::npos);    // the cursor shown
  EXPECT_NE(restore.find("\x1b[?1006l"), std::string::npos);  // mouse reports off
  termios after{};
  tcgetattr(slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(TerminalFrontend, SpaceAndTabClickOnlyWhileTheMouseIsRead) {
  gd.textMode = false;
  Type(" ");
  ASSERT_TRUE(Look());  // nobody reads the mouse: Space is a key
  EXPECT_EQ(ReadKey(), ' ');

  EXPECT_EQ(MouseButtons(), 0);  // a pointer tool starts reading the mouse
  Type(" ");
  Look();
  EXPECT_EQ(MouseButtons(), 1);  // one reading sees the click
  EXPECT_EQ(MouseButtons(), 0);
  Type("\t");
  Look();
  EXPECT_EQ(MouseButtons(), 2);
  EXPECT_EQ(MouseButtons(), 0);
  EXPECT_FALSE(KeyAvailable());

  // A mouse report: a press stays down until its release.
  tty.pictureColumn = 0, tty.pictureRow = 0, tty.pictureColumns = 100, tty.pictureRows = 29;
  Type("\x1b[<0;51;15M");
  Look();
  int x, y, b;
  MouseState(x, y, b);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(x, 323);
  EXPECT_EQ(y, 175);
  Type("\x1b[<0;51;15m");
  EXPECT_EQ((Look(), MouseButtons()), 0);
}

TEST_F(TerminalFrontend, BellAtMostOnceASecondAndTheStatusLine) {
  Sent();
  for (int i = 0; i < 5; ++i) {
    StartTone(440);
    StopTone();
  }
  std::string sent = Sent();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '\a'), 1);

  gd.textMode = false;
  SetStatusText("Click a point to zoom");
  Delay(100);
  sent = Sent();
  // After the title already on the line; the terminal's title stays the program's.
  EXPECT_NE(sent.find(" - Click a point to zoom"), std::string::npos) << sent.substr(0, 200);
}

namespace {

// Starts the terminal frontend on a pseudo-terminal that answers the
// start's questions with `answers` (typed keys may come first).
class TerminalAnswers : public ::testing::Test {
 protected:
  void Start(const std::string& answers) {
    winsize size{};
    size.ws_col = 100, size.ws_row = 30;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    UseTerminalFiles(slave, slave);
    unsetenv("DAYGLOBE_TTY");
    unsetenv("COLORTERM");
    setenv("TERM", "xterm", 1);
    platformOptions = PlatformOptions{};
    platformOptions.frontend = Frontend::Terminal;
    gd = GraphicsDevice{};
    gd.textMode = false;
    InstallPictureSource();
    UseLinkedFrontend(Frontend::Terminal, DayglobeTerminalModule());
    std::thread answerer([&] {
      std::string asked;
      char buffer[4096];
      while (asked.find("\x1b[c") == std::string::npos) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) return;
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) return;
        asked.append(buffer, size_t(n));
      }
      (void)!write(master, answers.data(), answers.size());
    });
    std::string error;
    started = PlatformStart(error);
    answerer.join();
    ASSERT_TRUE(started) << error;
  }
  void TearDown() override {
    if (started) PlatformStop();
    UseTerminalFiles(STDIN_FILENO, STDOUT_FILENO);
    if (slave >= 0) close(slave), close(master);
  }
  int master = -1, slave = -1;
  bool started = false;
};

}  // namespace

// xterm -ti vt340: sixel from the device attributes, held within the image
// size it reports (at 8 pixels a cell when the terminal does not say),
// direct colour; a key typed before the answers is kept.
TEST_F(TerminalAnswers, SixelWithinTheLargestImageAndDirectColour) {
  Start("a\x1b[?2;0;400;400S\x1b]4;255;rgb:eeee/eeee/eeee\x07\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[?63;1;2;4;6c");
  EXPECT_EQ(tty.pixels, TtyPixels::Sixel);
  EXPECT_EQ(tty.colours, TtyColours::True);
  EXPECT_LE(tty.pictureColumns * tty.cellPixelsX, 400);
  EXPECT_GE(tty.pictureColumns, 40);
  EXPECT_EQ(tty.pictureColumn, (100 - tty.pictureColumns) / 2);
  tty.lastPump = {};
  ASSERT_TRUE(KeyAvailable());
  EXPECT_EQ(ReadKey(), 'a');
}

// Too small an image limit: symbols. Plain xterm: no sixel, 256 colours.
TEST_F(TerminalAnswers, SymbolsWhereSixelCannotHoldThePicture) {
  Start("\x1b[?2;0;200;200S\x1b[?63;4c");
  EXPECT_EQ(tty.pixels, TtyPixels::Sextants);
  EXPECT_EQ(tty.colours, TtyColours::Indexed16);
}

TEST_F(TerminalAnswers, PlainXtermGets256Colours) {
  Start("\x1b[?2;3S\x1b]4;255;rgb:eeee/eeee/eeee\x07\x1bP0$r\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c");
  EXPECT_EQ(tty.pixels, TtyPixels::Sextants);
  EXPECT_EQ(tty.colours, TtyColours::Indexed256);
  tty.lastPump = {};
  EXPECT_FALSE(KeyAvailable());  // the answers are not keys
}
