// Window keyboard: the table of PC codes for SDL keys, modifier keys and the
// code page 437 characters of typed text.
#include "platform/sdl_keys.h"

#include <algorithm>

#include <SDL_keyboard.h>

namespace {

// One key: its PC codes alone (or with Shift or Alt) and with Ctrl held.
// keypad rows stand only while Num Lock is off (else the digit is typed).
struct KeyRow {
  SDL_Keycode key;
  uint8_t character, scanCode;
  uint8_t ctrlCharacter, ctrlScanCode;
  bool keypad;
};

constexpr KeyRow kKeyTable[] = {
    {SDLK_RETURN, 13, 0x1C, 10, 0x1C, false},
    {SDLK_KP_ENTER, 13, 0x1C, 10, 0x1C, false},
    {SDLK_ESCAPE, 27, 0x01, 27, 0x01, false},
    {SDLK_BACKSPACE, 8, 0x0E, 127, 0x0E, false},
    {SDLK_TAB, 9, 0x0F, 0, 148, false},
    {SDLK_F1, 0, 59, 0, 94, false},
    {SDLK_F2, 0, 60, 0, 95, false},
    {SDLK_F3, 0, 61, 0, 96, false},
    {SDLK_F4, 0, 62, 0, 97, false},
    {SDLK_F5, 0, 63, 0, 98, false},
    {SDLK_F6, 0, 64, 0, 99, false},
    {SDLK_F7, 0, 65, 0, 100, false},
    {SDLK_F8, 0, 66, 0, 101, false},
    {SDLK_F9, 0, 67, 0, 102, false},
    {SDLK_F10, 0, 68, 0, 103, false},
    {SDLK_F11, 0, 133, 0, 137, false},
    {SDLK_F12, 0, 134, 0, 138, false},
    {SDLK_UP, 0, 72, 0, 160, false},
    {SDLK_DOWN, 0, 80, 0, 164, false},
    {SDLK_LEFT, 0, 75, 0, 115, false},
    {SDLK_RIGHT, 0, 77, 0, 116, false},
    {SDLK_HOME, 0, 71, 0, 119, false},
    {SDLK_END, 0, 79, 0, 117, false},
    {SDLK_PAGEUP, 0, 73, 0, 132, false},
    {SDLK_PAGEDOWN, 0, 81, 0, 118, false},
    {SDLK_INSERT, 0, 82, 0, 146, false},
    {SDLK_DELETE, 0, 83, 0, 147, false},
    {SDLK_KP_8, 0, 72, 0, 160, true},
    {SDLK_KP_2, 0, 80, 0, 164, true},
    {SDLK_KP_4, 0, 75, 0, 115, true},
    {SDLK_KP_6, 0, 77, 0, 116, true},
    {SDLK_KP_7, 0, 71, 0, 119, true},
    {SDLK_KP_1, 0, 79, 0, 117, true},
    {SDLK_KP_9, 0, 73, 0, 132, true},
    {SDLK_KP_3, 0, 81, 0, 118, true},
    {SDLK_KP_0, 0, 82, 0, 146, true},
    {SDLK_KP_PERIOD, 0, 83, 0, 147, true},
};

// The modifier keys: their bit in the held-keys mask and the shift-state
// bit they set (bit 2 Ctrl, bit 3 Alt).
struct ModifierRow {
  SDL_Keycode key;
  uint8_t heldBit;
  uint8_t shiftBit;
};

constexpr ModifierRow kModifierTable[] = {
    {SDLK_LCTRL, 1, 4}, {SDLK_RCTRL, 2, 4}, {SDLK_LALT, 4, 8}, {SDLK_RALT, 8, 8},
};

}  // namespace

PcKey MapSdlKey(SDL_Keycode key, uint16_t modifiers) {
  const bool ctrl = modifiers & KMOD_CTRL;
  if ((ctrl && (key == SDLK_c || key == SDLK_PAUSE)) || key == SDLK_CANCEL) return {PcKeyKind::Break, 0, 0};
  for (const KeyRow& row : kKeyTable) {
    if (row.key != key) continue;
    if (row.keypad && (modifiers & KMOD_NUM)) break;
    return ctrl ? PcKey{PcKeyKind::Key, row.ctrlCharacter, row.ctrlScanCode}
                : PcKey{PcKeyKind::Key, row.character, row.scanCode};
  }
  // Ctrl with a letter types its control character; no text comes for it.
  if (ctrl && key >= SDLK_a && key <= SDLK_z) return {PcKeyKind::Key, uint8_t(key - SDLK_a + 1), 0};
  return {PcKeyKind::None, 0, 0};
}

uint8_t ModifierKeyBit(SDL_Keycode key) {
  for (const ModifierRow& row : kModifierTable)
    if (row.key == key) return row.heldBit;
  return 0;
}

uint8_t ShiftStateOf(uint8_t heldModifierKeys) {
  uint8_t state = 0;
  for (const ModifierRow& row : kModifierTable)
    if (heldModifierKeys & row.heldBit) state |= row.shiftBit;
  return state;
}
