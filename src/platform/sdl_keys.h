// Window keyboard: SDL key events and typed text turned into PC keyboard
// codes (character and scan code, extended keys as 0 and their code).
#pragma once
#include <SDL_keycode.h>

#include <cstdint>
#include <string_view>

// What a window key press gives the PC keyboard.
enum class PcKeyKind : uint8_t {
  None,   // nothing for the keyboard buffer (the character comes as typed text, or no PC key)
  Key,    // character and scan code into the buffer
  Break,  // Ctrl-C or Ctrl-Break: the user break
};

// A PC key: the two bytes the BIOS buffer holds for it.
struct PcKey {
  PcKeyKind kind;     // whether and how the press reaches the buffer
  uint8_t character;  // 0 for an extended key
  uint8_t scanCode;   // the key's scan code (the second byte of an extended key)
};

// The PC key of a key press with the modifiers held (SDL_Keymod bits).
// Keys that type a character give None: their character arrives as text.
PcKey MapSdlKey(SDL_Keycode key, uint16_t modifiers);

// The bit of a modifier key in the held-keys mask (1 left Ctrl, 2 right
// Ctrl, 4 left Alt, 8 right Alt), 0 for other keys.
uint8_t ModifierKeyBit(SDL_Keycode key);

// The shift-state byte (bit 2 Ctrl, bit 3 Alt) of a held-keys mask.
uint8_t ShiftStateOf(uint8_t heldModifierKeys);

