// Pointer: the blinking cross-hair that follows the mouse and the cursor
// keys, with Ctrl, Alt and Escape standing in for the mouse buttons.
#pragma once
#include <cstdint>

constexpr int kMarkerBytes = 192;  // 4 planes x 16 rows x 3 bytes

// The pointer tool's cross-hair, the mouse probe and the click repeat.
struct PointerState {
  int16_t pointerX;                 // hotspot column, 1..maxX
  int16_t pointerY;                 // hotspot row, 0..maxY
  bool pointerVisible;              // drawn, with its background saved
  uint8_t saveBuffer[kMarkerBytes]; // the box under the cursor, plane by plane
  uint8_t mouseState;               // 0 not probed, 1 mouse, 2 no mouse
  uint8_t lastTick;                 // tick count at the last mouse poll
  // Clicks: a press counts once; a held button (or Ctrl, Alt) repeats.
  uint8_t heldButtons = 0;          // bits 0 and 1 held at the last read
  uint8_t stepTick[2] = {};         // tick of the last step of each of them
  bool repeating[2] = {};           // ... which was a repeat, not the press
};

// A held button steps again after this many ticks (about 0.5 s), then
// every kRepeatTicks, like a held key.
constexpr uint8_t kFirstRepeatTicks = 9;
constexpr uint8_t kRepeatTicks = 4;

// The pointer state.
extern PointerState pointer;

// One pointer key: its BIOS code and the move it makes.
struct PointerKey {
  uint8_t code;   // the key's BIOS scan code
  int16_t dx;     // pixels moved right (negative: left)
  int16_t dy;     // pixels moved down (negative: up)
};
constexpr int kPointerKeyCount = 18;  // rows of pointerKeys
extern const PointerKey pointerKeys[kPointerKeyCount];

// Rows of the cross-hair, bit 15 the leftmost pixel; row 8, column 8 is the hotspot.
extern const uint16_t cursorPattern[16];

// Probes the mouse once per run and resets the pointer (called by InitGraphicsUnit).
void InitPointer();
// Draws the cursor (saving the box first when it is not drawn yet).
void ShowPointer();
// Puts the saved box back, then the drawing state into force again.
void HidePointer();
// Moves the cursor to (x, y), clamped to the screen, and tells the mouse.
void MovePointer(int16_t x, int16_t y);
// Reads mouse and keys: new position in x, y and the button bits (1 left or
// Ctrl, 2 right or Alt, 4 middle or Escape); moves the cursor there.
void ReadPointer(int16_t& x, int16_t& y, int16_t& buttons);
// Saves the box around (x, y) into buffer and draws the cross-hair in colour.
void DrawMarker(uint8_t* buffer, int16_t x, int16_t y, int colour);
// Writes a box saved by DrawMarker back.
void RestoreMarker(const uint8_t* buffer, int16_t x, int16_t y);

// While a pointer tool runs, its hint stands on the status line (the
// window's title, the terminal's line below the picture); it goes when the
// tool ends, however it ends.
struct ToolHint {
  explicit ToolHint(const char* text);  // shows text as the hint
  ~ToolHint();
  ToolHint(const ToolHint&) = delete;
  ToolHint& operator=(const ToolHint&) = delete;
};
