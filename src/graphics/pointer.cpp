// Pointer: mouse probing, the blinking cross-hair and its save box, key moves.
#include "graphics/pointer.h"

#include "graphics/adapter.h"
#include "graphics/graphics.h"
#include "platform/platform.h"

PointerState pointer = {1, 0, false, {}, 0, 0};

// Looked up by the key's code (the second code of an extended key).
const PointerKey pointerKeys[kPointerKeyCount] = {
    {72, 0, -1},      // Up arrow
    {77, +1, 0},      // Right arrow
    {80, 0, +1},      // Down arrow
    {75, -1, 0},      // Left arrow
    {71, -800, -800}, // Home
    {79, +800, +800}, // End
    {160, 0, -8},     // extended code 160
    {116, +8, 0},     // Ctrl+Right arrow
    {164, 0, +8},     // extended code 164
    {115, -8, 0},     // Ctrl+Left arrow
    {119, 0, -1},     // Ctrl+Home
    {117, 0, -1},     // Ctrl+End
    {56, 0, -8},      // character 8
    {54, +8, 0},      // character 6
    {50, 0, +8},      // character 2
    {52, -8, 0},      // character 4
    {174, 0, -1},     // extended code 174
    {182, 0, -1},     // extended code 182
};

const uint16_t cursorPattern[16] = {
    0x0000, 0x0000, 0x0000, 0x0000, 0x01C0, 0x01C0, 0x0080, 0x0C98,
    0x0F78, 0x0C98, 0x0080, 0x01C0, 0x01C0, 0x0000, 0x0000, 0x0000,
};

// [SECTION] The 24x16 box around a hotspot

constexpr int kBoxRows = 16, kBoxBytes = 3;

// First byte column of the box and the shift that places the pattern in it.
struct BoxPlace {
  int firstColumn;
  int shift;
};

static BoxPlace PlaceBox(int x) {
  const int q = (x - 1) >> 3;  // floor, also left of the screen
  return {q - 1, 7 - ((x - 1) & 7)};
}

// Calls visit(offset, index) for every box byte inside the page: offset in
// the plane, index in a 48-byte plane block of the save buffer. Parts of the
// box beyond the screen's rows or a row's ends are left out.
template <typename Visit>
static void ForBoxBytes(int x, int y, Visit visit) {
  const BoxPlace place = PlaceBox(x);
  for (int r = 0; r < kBoxRows; ++r) {
    const int row = y - 8 + r;
    if (row < 0 || row > gd.maxY) continue;
    for (int j = 0; j < kBoxBytes; ++j) {
      const int column = place.firstColumn + j;
      if (column < 0 || column > gd.maxX / 8) continue;
      visit(gd.rowOffset[row] + column, r * kBoxBytes + j, r, j);
    }
  }
}

static void SaveBox(uint8_t* buffer, int x, int y) {
  ForBoxBytes(x, y, [buffer](int offset, int index, int, int) {
    for (int k = 0; k < 4; ++k) buffer[k * 48 + index] = gd.planes[gd.drawPage][k][offset];
  });
}

static void RestoreBox(const uint8_t* buffer, int x, int y) {
  ForBoxBytes(x, y, [buffer](int offset, int index, int, int) {
    for (int k = 0; k < 4; ++k) gd.planes[gd.drawPage][k][offset] = buffer[k * 48 + index];
  });
  MarkShownPage(gd.drawPage);
}

// The cross-hair in colour on all four planes under the current combine mode.
static void DrawPattern(int x, int y, int colour) {
  const int shift = PlaceBox(x).shift;
  const PlaneWrite write = MakePlaneWrite(gd.drawPage, static_cast<uint8_t>(colour), gd.combineMode, 15);
  ForBoxBytes(x, y, [shift, &write](int offset, int, int r, int j) {
    const uint32_t bits = static_cast<uint32_t>(cursorPattern[r]) << shift;
    const uint8_t mask = static_cast<uint8_t>(bits >> (8 * (kBoxBytes - 1 - j)));
    if (mask) WritePlanes(write, offset, mask);
  });
  MarkShownPage(gd.drawPage);
}

// [SECTION] Pointer operations

void InitPointer() {
  if (pointer.mouseState == 0) {
    // The driver is called only when it is installed; then reset answers.
    if (MouseDriverInstalled() && MouseReset() != 0) {
      pointer.mouseState = 1;
      MouseSetRangeX(0, gd.maxX);
      MouseSetRangeY(0, gd.maxY);
    } else {
      pointer.mouseState = 2;
    }
  }
  pointer.pointerX = 1;
  pointer.pointerY = 0;
  pointer.pointerVisible = false;
}

void ShowPointer() {
  const int colour = TickCount() & 4 ? 15 : 0;
  if (!pointer.pointerVisible) SaveBox(pointer.saveBuffer, pointer.pointerX, pointer.pointerY);
  DrawPattern(pointer.pointerX, pointer.pointerY, colour);
  pointer.pointerVisible = true;
}

void HidePointer() {
  if (pointer.pointerVisible) RestoreBox(pointer.saveBuffer, pointer.pointerX, pointer.pointerY);
  pointer.pointerVisible = false;
  SetDrawMode(kKeepMode, kKeepColour);
}

static int16_t Clamp(int v, int low, int high) {
  return static_cast<int16_t>(v < low ? low : v > high ? high : v);
}

void MovePointer(int16_t x, int16_t y) {
  if (x == pointer.pointerX && y == pointer.pointerY) {
    ShowPointer();
  } else {
    HidePointer();
    pointer.pointerX = Clamp(x, 1, gd.maxX);
    pointer.pointerY = Clamp(y, 0, gd.maxY);
    ShowPointer();
  }
  if (pointer.mouseState == 1) MouseSetPosition(pointer.pointerX, pointer.pointerY);
}

static const PointerKey* FindPointerKey(uint8_t code) {
  for (const PointerKey& key : pointerKeys)
    if (key.code == code) return &key;
  return nullptr;
}

// The button bits a read reports: bits 0 and 1 once when pressed (also a
// press released again since the last read), then again while held, after
// kFirstRepeatTicks and every kRepeatTicks; the other bits as they are, a
// middle button press also when released since.
static int16_t ButtonSteps(int16_t held, int presses, uint8_t now) {
  int16_t steps = static_cast<int16_t>((held & ~3) | (presses & 4));
  for (int i = 0; i < 2; ++i) {
    const int bit = 1 << i;
    const bool isHeld = held & bit, wasHeld = pointer.heldButtons & bit;
    const uint8_t wait = pointer.repeating[i] ? kRepeatTicks : kFirstRepeatTicks;
    if ((presses & bit) || (isHeld && !wasHeld)) {
      pointer.repeating[i] = false;
    } else if (isHeld && static_cast<uint8_t>(now - pointer.stepTick[i]) >= wait) {
      pointer.repeating[i] = true;
    } else {
      continue;
    }
    steps = static_cast<int16_t>(steps | bit);
    pointer.stepTick[i] = now;
  }
  pointer.heldButtons = static_cast<uint8_t>(held & 3);
  return steps;
}

void ReadPointer(int16_t& x, int16_t& y, int16_t& buttons) {
  // Poll the mouse at most once a tick; the wait sleeps and ends early when
  // something happens.
  uint8_t tick = TickCount();
  if (pointer.mouseState == 1 && tick == pointer.lastTick) {
    WaitForPointerTick(pointer.lastTick);
    tick = TickCount();
  }
  CheckUserBreak();
  pointer.lastTick = tick;
  LookForPointerInput();
  if (pointer.mouseState == 1) {
    int mx = x, my = y, mb = 0;
    MouseState(mx, my, mb);
    x = static_cast<int16_t>(mx);
    y = static_cast<int16_t>(my);
    buttons = static_cast<int16_t>(mb);
  } else {
    buttons = 0;
  }
  buttons = ButtonSteps(static_cast<int16_t>(buttons | ((ShiftState() >> 2) & 3)), TakePointerPresses(), tick);
  while (KeyWaiting()) {
    uint8_t code = ReadKey();
    if (code == 0)
      code = ReadKey();
    else if (code == 27)
      buttons = static_cast<int16_t>(buttons | 4);
    if (const PointerKey* key = FindPointerKey(code)) {
      x = Clamp(x + key->dx, 0, gd.maxX);
      y = Clamp(y + key->dy, 0, gd.maxY);
    }
  }
  MovePointer(x, y);
}

void DrawMarker(uint8_t* buffer, int16_t x, int16_t y, int colour) {
  SaveBox(buffer, x, y);
  DrawPattern(x, y, colour & 15);
}

void RestoreMarker(const uint8_t* buffer, int16_t x, int16_t y) {
  RestoreBox(buffer, x, y);
  SetDrawMode(kKeepMode, kKeepColour);
}

ToolHint::ToolHint(const char* text) { SetStatusText(text); }

ToolHint::~ToolHint() { SetStatusText({}); }
