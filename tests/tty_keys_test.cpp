// Terminal input and layout: escape sequences, control bytes, UTF-8 and SGR
// mouse reports as a table of byte sequences; the Escape timeout; the
// picture's 4:3 placement and the mouse mapping through it; forced modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tty_keys.h"
#include "platform/tty_terminal.h"

namespace {

struct InputCase {
  std::string bytes;
  size_t used;  // bytes the first event takes (0: wait for more)
  TtyEvent event;
};

TtyEvent Key(uint8_t character, uint8_t scanCode) { return {TtyEventKind::Key, character, scanCode, 0, false, false, 0, 0}; }
TtyEvent Mouse(int button, bool press, bool motion, int column, int row) {
  return {TtyEventKind::Mouse, 0, 0, button, press, motion, column, row};
}
const TtyEvent kNothing{TtyEventKind::None, 0, 0, 0, false, false, 0, 0};
const TtyEvent kBreak{TtyEventKind::Break, 0, 0, 0, false, false, 0, 0};
const TtyEvent kSuspend{TtyEventKind::Suspend, 0, 0, 0, false, false, 0, 0};

void ExpectEvent(const TtyEvent& got, const TtyEvent& want, const std::string& label) {
  EXPECT_EQ(got.kind, want.kind) << label;
  EXPECT_EQ(got.character, want.character) << label;
  EXPECT_EQ(got.scanCode, want.scanCode) << label;
  if (want.kind == TtyEventKind::Mouse) {
    EXPECT_EQ(got.button, want.button) << label;
    EXPECT_EQ(got.press, want.press) << label;
    EXPECT_EQ(got.motion, want.motion) << label;
    EXPECT_EQ(got.column, want.column) << label;
    EXPECT_EQ(got.row, want.row) << label;
  }
}

std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) out += c == 0x1B ? std::string("ESC") : c < 32 ? "^" + std::to_string(c) : std::string(1, char(c));
  return out;
}

}  // namespace

TEST(TerminalInput, SequencesBytesAndCharacters) {
  const InputCase cases[] = {
      // Keys the system uses, in the spellings terminals send
      {"\x1b[A", 3, Key(0, 72)},        {"\x1bOB", 3, Key(0, 80)},        {"\x1b[C", 3, Key(0, 77)},
      {"\x1b[D", 3, Key(0, 75)},        {"\x1b[H", 3, Key(0, 71)},        {"\x1b[1~", 4, Key(0, 71)},
      {"\x1b[F", 3, Key(0, 79)},        {"\x1b[4~", 4, Key(0, 79)},       {"\x1bOP", 3, Key(0, 59)},
      {"\x1b[11~", 5, Key(0, 59)},      {"\x1b[[A", 4, Key(0, 59)},       {"\x1b[1;5C", 6, Key(0, 116)},
      {"\x1b[1;5D", 6, Key(0, 115)},    {"\x1b[1;5A", 6, Key(0, 160)},    {"\x1b[1;5B", 6, Key(0, 164)},
      // Control bytes
      {"\r", 1, Key(13, 0x1C)},         {"\n", 1, Key(13, 0x1C)},         {"\x7f", 1, Key(8, 0x0E)},
      {"\b", 1, Key(8, 0x0E)},          {"\t", 1, Key(9, 0x0F)},          {"\x03", 1, kBreak},
      {"\x01", 1, Key(1, 0)},          {"\x1a", 1, kSuspend},
      // Characters: ASCII and UTF-8 as code page 437; a following key waits its turn
      {"a\x1b[A", 1, Key('a', 0)},      {" ", 1, Key(' ', 0)},            {"\xc3\xa9", 2, Key(0x82, 0)},
      {"\xe2\x96\x91", 3, Key(0xB0, 0)}, {"\xe2\x82\xac", 3, kNothing},    // no euro sign in code page 437
      // Unknown or broken sequences are taken whole and mean nothing
      {"\x1b[99~", 5, kNothing},        {"\x1b[<0;5M", 7, kNothing},      {"\x1b[<0;;5M", 8, kNothing},
      // Escape followed by something else is Escape; the rest comes next
      {"\x1bx", 1, Key(27, 0x01)},
      // Strings (replies to the start's questions, come late) are taken whole,
      // ended by BEL, ST or the next Escape
      {"\x1b]4;255;rgb:eeee/eeee/eeee\x07x", 27, kNothing},
      {"\x1bP1$r0;38:2::1:2:3m\x1b\\", 21, kNothing},
      {"\x1b_Gi=1;OK\x1b\\", 11, kNothing},
      {"\x1b]4;255;\x1b[A", 8, kNothing},
      {"\x1b]4;255;rgb", 0, kNothing},   {"\x1bP", 0, kNothing},
      // Unfinished: wait for the rest
      {"\x1b", 0, kNothing},            {"\x1b[", 0, kNothing},           {"\x1b[1;5", 0, kNothing},
      {"\x1bO", 0, kNothing},           {"\xc3", 0, kNothing},
      // SGR mouse: press, release, motion, right and middle buttons, wheel
      {"\x1b[<0;10;5M", 10, Mouse(1, true, false, 10, 5)},
      {"\x1b[<0;10;5m", 10, Mouse(1, false, false, 10, 5)},
      {"\x1b[<2;1;1M", 9, Mouse(2, true, false, 1, 1)},
      {"\x1b[<1;200;60M", 12, Mouse(4, true, false, 200, 60)},
      {"\x1b[<35;7;8M", 10, Mouse(0, false, true, 7, 8)},
      {"\x1b[<32;7;8M", 10, Mouse(1, false, true, 7, 8)},
      {"\x1b[<64;7;8M", 10, Mouse(0, false, false, 7, 8)},
  };
  for (const InputCase& c : cases) {
    TtyEvent e = kNothing;
    const size_t used = ParseTerminalInput(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), false, e);
    EXPECT_EQ(used, c.used) << Printable(c.bytes);
    if (used > 0) ExpectEvent(e, c.event, Printable(c.bytes));
  }
}

TEST(TerminalInput, AfterTheTimeoutAnUnfinishedSequenceIsEscape) {
  struct Case {
    std::string bytes;
    size_t used;
    TtyEvent event;
  };
  const Case cases[] = {
      {"\x1b", 1, Key(27, 0x01)},
      {"\x1b[", 2, kNothing},  // an unfinished CSI is dropped whole, not typed as '['
      {"\x1bO", 1, Key(27, 0x01)},
      {"\xc3", 1, kNothing},
      {"\x1bP", 1, Key(27, 0x01)},  // Alt+P: Escape, then the P
  };
  for (const Case& c : cases) {
    TtyEvent e = kNothing;
    EXPECT_EQ(ParseTerminalInput(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), true, e), c.used)
        << Printable(c.bytes);
    ExpectEvent(e, c.event, Printable(c.bytes));
  }
  // A runaway sequence without its final byte is dropped, never waited for.
  const std::string runaway = "\x1b[" + std::string(40, '1');
  TtyEvent e;
  EXPECT_GT(ParseTerminalInput(reinterpret_cast<const uint8_t*>(runaway.data()), runaway.size(), false, e), 0u);
}

// The replies to the start's questions as xterm, xterm -ti vt340 and others
// give them, each taken into its field; anything else is not a reply.
TEST(TerminalInput, RepliesToTheStartsQuestions) {
  struct Case {
    std::string bytes;
    bool reply;
    TtyReplies want;
  };
  const auto with = [](auto set) {
    TtyReplies r;
    set(r);
    return r;
  };
  const Case cases[] = {
      {"\x1b[?63;1;2;4;6;9;15;16;22;28c", true, with([](TtyReplies& r) { r.attributes = r.sixel = true; })},
      {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", true, with([](TtyReplies& r) { r.attributes = true; })},
      {"\x1b[?4c", true, with([](TtyReplies& r) { r.attributes = true; })},  // the class, not sixel
      {"\x1b[?2;0;960;650S", true, with([](TtyReplies& r) { r.sixelWidth = 960, r.sixelHeight = 650; })},
      {"\x1b[?2;3S", true, TtyReplies{}},  // no sixel geometry
      {"\x1b]4;255;rgb:eeee/eeee/eeee\x07", true, with([](TtyReplies& r) { r.palette256 = true; })},
      {"\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\", true, with([](TtyReplies& r) { r.palette256 = true; })},
      {"\x1bP1$r0;38:2::1:2:3m\x1b\\", true, with([](TtyReplies& r) { r.directColour = true; })},
      {"\x1bP1$r0;38;2;1;2;3m\x1b\\", true, with([](TtyReplies& r) { r.directColour = true; })},
      {"\x1bP1$r0;38;5;16m\x1b\\", true, TtyReplies{}},  // the colour came back rounded: 256 only
      {"\x1bP0$r\x1b\\", true, TtyReplies{}},
      {"\x1b[?1;2;3x", false, TtyReplies{}},
      {"\x1b[A", false, TtyReplies{}},
      {"\x1b[<0;10;5M", false, TtyReplies{}},
  };
  for (const Case& c : cases) {
    TtyReplies got;
    EXPECT_EQ(ParseTerminalReply(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), got), c.reply)
        << Printable(c.bytes);
    EXPECT_EQ(got.attributes, c.want.attributes) << Printable(c.bytes);
    EXPECT_EQ(got.sixel, c.want.sixel) << Printable(c.bytes);
    EXPECT_EQ(got.sixelWidth, c.want.sixelWidth) << Printable(c.bytes);
    EXPECT_EQ(got.sixelHeight, c.want.sixelHeight) << Printable(c.bytes);
    EXPECT_EQ(got.palette256, c.want.palette256) << Printable(c.bytes);
    EXPECT_EQ(got.directColour, c.want.directColour) << Printable(c.bytes);
  }
}

TEST(TerminalModes, RepliesTakeTheModesFurther) {
  TtyReplies none, vt340, plainXterm, directOnly;
  vt340.attributes = vt340.sixel = vt340.palette256 = vt340.directColour = true;
  plainXterm.attributes = plainXterm.palette256 = true;
  directOnly.directColour = true;
  struct Case {
    TtyPixels offered;
    TtyColours named;
    const TtyReplies& replies;
    TtyPixels pixels;
    TtyColours colours;
  };
  const Case cases[] = {
      {TtyPixels::Sextants, TtyColours::Indexed16, none, TtyPixels::Sextants, TtyColours::Indexed16},  // no answer
      {TtyPixels::Sextants, TtyColours::Indexed16, vt340, TtyPixels::Sixel, TtyColours::True},
      {TtyPixels::Sextants, TtyColours::Indexed16, plainXterm, TtyPixels::Sextants, TtyColours::Indexed256},
      {TtyPixels::Sixel, TtyColours::Indexed256, plainXterm, TtyPixels::Sextants, TtyColours::Indexed256},
      {TtyPixels::Kitty, TtyColours::True, plainXterm, TtyPixels::Kitty, TtyColours::True},  // never fewer colours
      {TtyPixels::Sixel, TtyColours::Indexed16, directOnly, TtyPixels::Sixel, TtyColours::True},
  };
  for (const Case& c : cases) {
    TtyPixels pixels;
    TtyColours colours;
    ChooseModes(c.offered, c.named, c.replies, pixels, colours);
    EXPECT_EQ(pixels, c.pixels) << int(&c - cases);
    EXPECT_EQ(colours, c.colours) << int(&c - cases);
  }
}

TEST(TerminalLayout, PictureKeepsFourToThreeCentred) {
  struct Case {
    int columns, rows, cellWidth, cellHeight;
    int column, row, width, height;
  };
  const Case cases[] = {
      {160, 49, 0, 0, 14, 0, 131, 49},    // cells of unknown shape count as 1:2; wide: bars left and right
      {80, 49, 0, 0, 0, 9, 80, 30},      // narrow: bars above and below
      {160, 49, 10, 20, 14, 0, 131, 49},  // the same shape from the pixel sizes
      {100, 30, 10, 10, 30, 0, 40, 30},   // square cells
      {1, 1, 0, 0, 0, 0, 1, 1},           // never empty
  };
  for (const Case& c : cases) {
    int column, row, width, height;
    FitPicture(c.columns, c.rows, c.cellWidth, c.cellHeight, column, row, width, height);
    EXPECT_EQ(column, c.column) << c.columns << "x" << c.rows;
    EXPECT_EQ(row, c.row) << c.columns << "x" << c.rows;
    EXPECT_EQ(width, c.width) << c.columns << "x" << c.rows;
    EXPECT_EQ(height, c.height) << c.columns << "x" << c.rows;
  }
}

TEST(TerminalLayout, MouseCellsMapThroughThePicture) {
  tty.pictureColumn = 15, tty.pictureRow = 0, tty.pictureColumns = 128, tty.pictureRows = 50;
  struct Case {
    int column, row, x, y;
  };
  const Case cases[] = {
      {16, 1, 2, 3},        // the first cell's centre
      {143, 50, 637, 346},  // the last cell's
      {80, 25, 322, 171},   // the middle
      {1, 1, 0, 3},         // left of the picture: clamped to its edge
      {160, 60, 639, 349},  // beyond it
  };
  for (const Case& c : cases) {
    int x, y;
    CellToPicture(c.column, c.row, x, y);
    EXPECT_EQ(x, c.x) << c.column << "," << c.row;
    EXPECT_EQ(y, c.y) << c.column << "," << c.row;
  }
}

TEST(TerminalModes, ForcedModeWordsAndColours) {
  TtyPixels pixels = TtyPixels::Sextants;
  TtyColours colours = TtyColours::True;
  bool havePixels, haveColours;
  EXPECT_TRUE(ParseTtyMode("halves,256", pixels, colours, havePixels, haveColours));
  EXPECT_EQ(pixels, TtyPixels::Halves);
  EXPECT_EQ(colours, TtyColours::Indexed256);
  EXPECT_TRUE(ParseTtyMode("sixel", pixels, colours, havePixels, haveColours));
  EXPECT_TRUE(havePixels);
  EXPECT_FALSE(haveColours);
  EXPECT_EQ(pixels, TtyPixels::Sixel);
  EXPECT_FALSE(ParseTtyMode("nonsense", pixels, colours, havePixels, haveColours));
  EXPECT_FALSE(ParseTtyMode(nullptr, pixels, colours, havePixels, haveColours));

  struct Case {
    TtyColours colours;
    bool foreground;
    uint32_t rgb;
    const char* sequence;
  };
  const Case cases[] = {
      {TtyColours::True, true, 0x0000AA, "\x1b[38;2;0;0;170m"},
      {TtyColours::Indexed256, false, 0x0000AA, "\x1b[48;5;19m"},
      {TtyColours::Indexed256, true, 0x555555, "\x1b[38;5;240m"},
      {TtyColours::Indexed16, true, 0x00AA00, "\x1b[32m"},
      {TtyColours::Indexed16, false, 0xFFFF55, "\x1b[103m"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendColour(out, c.colours, c.foreground, c.rgb);
    EXPECT_EQ(out, c.sequence) << std::hex << c.rgb;
  }
}
