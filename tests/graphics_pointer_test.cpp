// Pointer: keys and shift state as buttons, key moves and corners, the mouse, the save box.
#include <gtest/gtest.h>

#include "graphics/pointer.h"
#include "graphics_testing.h"
#include "platform/backend.h"

// Keys, shift state, mouse state and clock ticks are fed into the simulated platform in plat, and
// the tests check what ReadPointer returns and what the cursor does to the page. ReadPointer takes
// the caller's position, applies waiting keys and the mouse, and keeps the result in the global
// pointer record. Whether a mouse is used is settled once, by the probe in SetUpGraphicsTest, so
// StartWithMouse sets mouseInstalled before that call. The drawing tests rely on pairs: DrawMarker
// saves the box that RestoreMarker puts back, as MovePointer does for HidePointer.
class GraphicsPointer : public ::testing::Test {
 protected:
  void SetUp() override { StartWithMouse(false); }
  static void StartWithMouse(bool mouse) {
    ResetPlatformState();
    // A script of passes, one used up at every pointer read: no script item
    // and no end key comes in, so only the keys pushed here count.
    plat.script.assign(1000, ScriptItem{ScriptKind::Pass, 0, 0, 0, 0, 0});
    plat.mouseInstalled = mouse;
    // The record is global, so it is put back by hand; otherwise a case would start with the
    // position and state of the one before.
    pointer = PointerState{1, 0, false, {}, 0, 0};
    SetUpGraphicsTest();  // InitGraphicsUnit probes the mouse
    SetCombineMode(0);
  }
  static void Key(uint8_t character, uint8_t code = 0) { PushKey(character, code); }
  // An extended key is character 0 with its scan code beside it, which keeps code 72 apart from
  // the character 'H'.
  static void Extended(uint8_t code) { PushKey(0, code); }
};

TEST_F(GraphicsPointer, WithoutAMouseKeysAndShiftStateAreTheButtons) {
  EXPECT_EQ(pointer.mouseState, 2);
  // Shift state 4 gives button bit 1 and 8 gives bit 2, which is a shift right by two; Esc adds 4.
  // So state 4 with Esc gives 5, while the two low state bits in 3 give nothing.
  struct Case {
    uint8_t shift;
    bool escape;
    int16_t buttons;
  } cases[] = {{0, false, 0}, {4, false, 1}, {8, false, 2}, {12, false, 3}, {0, true, 4}, {4, true, 5}, {3, false, 0}};
  for (const Case& c : cases) {
    int16_t x = 100, y = 50, buttons = -1;
    plat.shiftState = 0;
    ReadPointer(x, y, buttons);  // all released: the keys below are fresh presses
    plat.shiftState = c.shift;
    if (c.escape) Key(27);
    ReadPointer(x, y, buttons);
    EXPECT_EQ(buttons, c.buttons) << int(c.shift) << " " << c.escape;
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
  }
}

// Reads the pointer at the given tick (headless ticks are the test's).
int16_t ButtonsAtTick(uint32_t tick) {
  plat.ticks = tick;
  int16_t x = 100, y = 50, buttons = 0;
  ReadPointer(x, y, buttons);
  return buttons;
}

TEST_F(GraphicsPointer, AHeldButtonStepsAtThePressThenRepeatsLikeAHeldKey) {
  // Ctrl, Alt and the mouse buttons alike: once at the press, again after 9
  // ticks, then every 4 ticks until released.
  for (int bit : {1, 2}) {
    // Bit 1 is tested through the mouse and bit 2 through the shift state, where 2 << 2 = 8.
    const bool mouse = bit == 1;
    StartWithMouse(mouse);
    // A read with nothing held, so that tick 1 sees a fresh press.
    ButtonsAtTick(0);
    if (mouse) SetMouseButtons(bit);
    else SetShiftState(uint8_t(bit << 2));
    std::string steps;
    for (uint32_t t = 1; t <= 20; ++t) steps += ButtonsAtTick(t) & bit ? '1' : '.';
    // The first character is tick 1, so the steps fall at ticks 1, 10, 14 and 18: a gap of 9, then
    // gaps of 4.
    EXPECT_EQ(steps, "1........1...1...1..") << bit;
    if (mouse) SetMouseButtons(0);
    else SetShiftState(0);
    EXPECT_EQ(ButtonsAtTick(21) & bit, 0);
    EXPECT_EQ(ButtonsAtTick(40) & bit, 0);
  }
}

TEST_F(GraphicsPointer, APressReleasedBeforeTheReadCountsOnce) {
  StartWithMouse(true);
  ButtonsAtTick(0);
  SetMouseButtons(2);
  SetMouseButtons(0);
  SetShiftState(4);
  SetShiftState(0);
  // Both presses ended before this read: mouse button 2 gives bit 2 and shift state 4 gives bit 1,
  // together 3.
  EXPECT_EQ(ButtonsAtTick(1), 3);
  // The read at tick 1 used the presses up.
  EXPECT_EQ(ButtonsAtTick(2), 0);
  // Where no release is reported (a terminal's Space), each press is a click.
  ClickMouseButtons(1);
  EXPECT_EQ(ButtonsAtTick(3), 1);
  ClickMouseButtons(1);
  EXPECT_EQ(ButtonsAtTick(4), 1);
  // Sixteen ticks after the last click a held button would have repeated; a click must not.
  EXPECT_EQ(ButtonsAtTick(20), 0);
}

TEST_F(GraphicsPointer, KeysMoveByTheirTableEntries) {
  struct Case {
    bool extended;
    uint8_t code;
    int dx, dy;
  } cases[] = {
      {true, 72, 0, -1},  {true, 77, 1, 0},    {true, 80, 0, 1},   {true, 75, -1, 0},  {true, 116, 8, 0},
      {true, 115, -8, 0}, {true, 160, 0, -8},  {true, 164, 0, 8},  {true, 119, 0, -1}, {true, 117, 0, -1},
      {false, '8', 0, -8}, {false, '6', 8, 0}, {false, '2', 0, 8}, {false, '4', -8, 0}, {false, 'H', 0, -1},
      {false, 'x', 0, 0},  {true, 59, 0, 0},
  };
  // Characters and extended codes can share an entry: 'H' is character 72 and moves up one row, as
  // extended code 72 does. Keys without an entry, such as 'x', leave the position alone.
  for (const Case& c : cases) {
    if (c.extended)
      Extended(c.code);
    else
      Key(c.code);
    // Each case starts again from the same point, so the moves don't add up from case to case.
    int16_t x = 300, y = 200, buttons = 0;
    ReadPointer(x, y, buttons);
    EXPECT_EQ(x, 300 + c.dx) << int(c.code);
    EXPECT_EQ(y, 200 + c.dy) << int(c.code);
    EXPECT_EQ(buttons, 0);
    EXPECT_EQ(pointer.pointerX, x);
    EXPECT_EQ(pointer.pointerY, y);
  }
}

TEST_F(GraphicsPointer, HomeAndEndReachTheCornersAndWaitingKeysAddUp) {
  int16_t x = 300, y = 200, buttons = 0;
  Extended(71);
  ReadPointer(x, y, buttons);
  EXPECT_EQ(x, 0);  // the caller's x may be 0 ...
  EXPECT_EQ(y, 0);
  EXPECT_EQ(pointer.pointerX, 1);  // ... the cursor's never
  EXPECT_EQ(pointer.pointerY, 0);

  Extended(79);
  ReadPointer(x, y, buttons);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 349);

  // Only x is reset; y stays at 349 from the End key, so the Down key below has nowhere to go.
  x = 100;
  for (int i = 0; i < 3; ++i) Extended(77);
  Extended(80);
  Key(27);
  ReadPointer(x, y, buttons);
  EXPECT_EQ(x, 103);
  EXPECT_EQ(y, 349);  // clamped at the bottom
  EXPECT_EQ(buttons, 4);
  // One read takes all five waiting keys.
  EXPECT_FALSE(KeyAvailable());
}

TEST_F(GraphicsPointer, HideRestoresTheBoxExactly) {
  // The points put the box at corners, over edges and at various offsets within a byte.
  for (auto [x, y] : {std::pair{1, 0}, {320, 175}, {639, 349}, {5, 340}, {636, 3}, {9, 8}}) {
    FillPattern(0);
    FillPattern(1, 3);
    uint8_t before[2][4][kPlaneBytes];
    // Both pages are kept, since drawing the cursor on page 0 must not touch page 1 either.
    std::memcpy(before, gd.planes, sizeof before);
    MovePointer(static_cast<int16_t>(x), static_cast<int16_t>(y));
    EXPECT_TRUE(pointer.pointerVisible);
    EXPECT_NE(std::memcmp(gd.planes[0], before[0], sizeof before[0]), 0) << x << "," << y;
    // Saving a second time would store the cursor's own pixels, and hiding would then paint them
    // back.
    MovePointer(static_cast<int16_t>(x), static_cast<int16_t>(y));  // blink: redrawn, not saved again
    ShowPointer();
    HidePointer();
    EXPECT_EQ(std::memcmp(gd.planes, before, sizeof before), 0) << x << "," << y;
    EXPECT_FALSE(pointer.pointerVisible);
  }
}

TEST_F(GraphicsPointer, CursorIsTheCrossHairAroundTheHotspot) {
  // The marker's colour has to come from its argument: with drawColour at 0 its pixels still read
  // 9.
  gd.drawColour = 0;
  std::memset(gd.planes, 0, sizeof gd.planes);
  uint8_t buffer[kMarkerBytes];
  DrawMarker(buffer, 100, 50, 9);
  PixelList want;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c)
      if (cursorPattern[r] & (0x8000 >> c)) want.push_back({100 - 8 + c, 50 - 8 + r});
  EXPECT_EQ(SetPixels(), want);
  EXPECT_EQ(PixelColour(0, 100, 50), 0);  // centre left free
  EXPECT_EQ(PixelColour(0, 96, 50), 9);
  RestoreMarker(buffer, 100, 50);
  EXPECT_TRUE(SetPixels().empty());
}

TEST_F(GraphicsPointer, MarkersAtTheEdgesNeverWriteOutsideTheirRows) {
  std::memset(gd.planes, 0, sizeof gd.planes);
  uint8_t buffer[kMarkerBytes];
  for (auto [x, y] : {std::pair{639, 175}, {-3, 175}, {1, 0}, {300, 349}, {700, 20}}) {
    DrawMarker(buffer, static_cast<int16_t>(x), static_cast<int16_t>(y), 15);
    for (auto [px, py] : SetPixels()) {
      // A write that spilled into a neighbouring row would show up at the far side: for x = 639, a
      // pixel in column 0 is 639 away.
      EXPECT_LE(std::abs(px - x), 8) << x << "," << y << ": " << px << "," << py;
      EXPECT_LE(std::abs(py - y), 8) << x << "," << y << ": " << px << "," << py;
    }
    RestoreMarker(buffer, static_cast<int16_t>(x), static_cast<int16_t>(y));
    EXPECT_TRUE(SetPixels().empty()) << x << "," << y;
    for (int k = 0; k < 4; ++k)
      for (int i = 28000; i < kPlaneBytes; ++i) ASSERT_EQ(gd.planes[0][k][i], 0);
  }
}

TEST_F(GraphicsPointer, MouseGivesPositionAndButtonsAndFollowsTheCursor) {
  StartWithMouse(true);
  EXPECT_EQ(pointer.mouseState, 1);
  plat.mouseX = 200;
  plat.mouseY = 120;
  plat.mouseButtons = 2;
  plat.shiftState = 4;
  Extended(77);
  int16_t x = 5, y = 5, buttons = 0;
  ReadPointer(x, y, buttons);
  // The mouse's 200 replaces the caller's 5, then the Right key adds 1.
  EXPECT_EQ(x, 201);
  EXPECT_EQ(y, 120);
  // Mouse button 2 and shift state 4, which counts as button 1, are combined.
  EXPECT_EQ(buttons, 3);
  EXPECT_EQ(plat.mouseX, 201);  // the driver told the new position
  MovePointer(700, -5);
  EXPECT_EQ(plat.mouseX, 639);
  EXPECT_EQ(plat.mouseY, 0);
}

TEST_F(GraphicsPointer, NoDriverMeansNoMouseCalls) {
  plat.mouseX = 50;
  plat.mouseY = 60;
  // Setting this now changes nothing, because mouseState already became 2 during SetUp.
  plat.mouseInstalled = true;  // installed after the probe: still not used
  int16_t x = 10, y = 20, buttons = 0;
  plat.mouseButtons = 1;
  ReadPointer(x, y, buttons);
  MovePointer(300, 300);
  EXPECT_EQ(buttons, 0);
  EXPECT_EQ(x, 10);
  // MovePointer to (300, 300) must not pass its position on to the driver either.
  EXPECT_EQ(plat.mouseX, 50);
  EXPECT_EQ(plat.mouseY, 60);
  EXPECT_EQ(pointer.mouseState, 2);
}
