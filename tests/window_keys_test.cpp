// Window keyboard mapping: SDL keys with modifiers to PC codes, the
// modifier keys' shift-state bits and typed text to code page 437.
#ifdef DG_HAVE_WINDOW
#include <gtest/gtest.h>

#include <SDL_keyboard.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl_keys.h"

namespace {

struct KeyCase {
  SDL_Keycode key;
  uint16_t modifiers;
  PcKeyKind kind;
  uint8_t character, scanCode;
};

// The PC codes of product.md's table, their Ctrl forms, the keypad with and
// without Num Lock, control characters, the breaks and keys left to text.
const KeyCase kKeyCases[] = {
    {SDLK_RETURN, 0, PcKeyKind::Key, 13, 0x1C},
    {SDLK_KP_ENTER, 0, PcKeyKind::Key, 13, 0x1C},
    {SDLK_BACKSPACE, 0, PcKeyKind::Key, 8, 0x0E},
    {SDLK_ESCAPE, 0, PcKeyKind::Key, 27, 0x01},
    {SDLK_F1, 0, PcKeyKind::Key, 0, 59},
    {SDLK_F1, KMOD_LSHIFT, PcKeyKind::Key, 0, 59},
    {SDLK_UP, 0, PcKeyKind::Key, 0, 72},
    {SDLK_LEFT, 0, PcKeyKind::Key, 0, 75},
    {SDLK_RIGHT, 0, PcKeyKind::Key, 0, 77},
    {SDLK_DOWN, 0, PcKeyKind::Key, 0, 80},
    {SDLK_HOME, 0, PcKeyKind::Key, 0, 71},
    {SDLK_END, 0, PcKeyKind::Key, 0, 79},
    {SDLK_RIGHT, KMOD_LCTRL, PcKeyKind::Key, 0, 116},
    {SDLK_LEFT, KMOD_RCTRL, PcKeyKind::Key, 0, 115},
    {SDLK_UP, KMOD_LCTRL, PcKeyKind::Key, 0, 160},
    {SDLK_DOWN, KMOD_LCTRL, PcKeyKind::Key, 0, 164},
    {SDLK_HOME, KMOD_LCTRL, PcKeyKind::Key, 0, 119},
    {SDLK_END, KMOD_LCTRL, PcKeyKind::Key, 0, 117},
    {SDLK_UP, KMOD_LALT, PcKeyKind::Key, 0, 72},  // Alt is a pointer button, not a new key
    {SDLK_KP_8, 0, PcKeyKind::Key, 0, 72},        // keypad without Num Lock: the arrows
    {SDLK_KP_1, 0, PcKeyKind::Key, 0, 79},
    {SDLK_KP_8, KMOD_NUM, PcKeyKind::None, 0, 0},  // with Num Lock the digit comes as text
    {SDLK_a, KMOD_LCTRL, PcKeyKind::Key, 1, 0},
    {SDLK_z, KMOD_RCTRL, PcKeyKind::Key, 26, 0},
    {SDLK_c, KMOD_LCTRL, PcKeyKind::Break, 0, 0},
    {SDLK_PAUSE, KMOD_RCTRL, PcKeyKind::Break, 0, 0},
    {SDLK_CANCEL, 0, PcKeyKind::Break, 0, 0},
    {SDLK_c, 0, PcKeyKind::None, 0, 0},  // letters come as text
    {SDLK_x, KMOD_LSHIFT, PcKeyKind::None, 0, 0},
    {SDLK_PAUSE, 0, PcKeyKind::None, 0, 0},
    {SDLK_LCTRL, KMOD_LCTRL, PcKeyKind::None, 0, 0},
};

}  // namespace

TEST(WindowKeys, SdlKeysBecomePcCodes) {
  for (const KeyCase& c : kKeyCases) {
    const PcKey k = MapSdlKey(c.key, c.modifiers);
    SCOPED_TRACE(SDL_GetKeyName(c.key) + std::string(" mod ") + std::to_string(c.modifiers));
    EXPECT_EQ(k.kind, c.kind);
    if (c.kind == PcKeyKind::Key) {
      EXPECT_EQ(k.character, c.character);
      EXPECT_EQ(k.scanCode, c.scanCode);
    }
  }
}

TEST(WindowKeys, EitherCtrlOrAltKeySetsItsBitUntilBothAreUp) {
  const uint8_t lctrl = ModifierKeyBit(SDLK_LCTRL), rctrl = ModifierKeyBit(SDLK_RCTRL);
  const uint8_t lalt = ModifierKeyBit(SDLK_LALT), ralt = ModifierKeyBit(SDLK_RALT);
  EXPECT_EQ(ModifierKeyBit(SDLK_LSHIFT), 0);
  EXPECT_EQ(ModifierKeyBit(SDLK_a), 0);
  EXPECT_EQ(ShiftStateOf(0), 0);
  EXPECT_EQ(ShiftStateOf(lctrl), 4);
  EXPECT_EQ(ShiftStateOf(rctrl), 4);
  EXPECT_EQ(ShiftStateOf(lalt), 8);
  EXPECT_EQ(ShiftStateOf(ralt), 8);
  EXPECT_EQ(ShiftStateOf(lctrl | rctrl), 4);  // one Ctrl released, the other still held
  EXPECT_EQ(ShiftStateOf(rctrl | lalt), 12);
}

TEST(WindowKeys, TypedTextBecomesCodePage437) {
  struct TextCase {
    const char* utf8;
    std::vector<uint8_t> cp437;
  };
  const TextCase cases[] = {
      {"a", {'a'}},
      {"Z9 ", {'Z', '9', ' '}},
      {"\xC3\xA9", {0x82}},                  // e acute (a French or German layout)
      {"\xC3\x9C\xC3\xB1", {0x9A, 0xA4}},    // U umlaut, n tilde
      {"\xC2\xB0", {0xF8}},                  // degree sign
      {"\xE2\x82\xAC", {}},                  // euro sign: not in code page 437
      {"x\xE6\x97\xA5y", {'x', 'y'}},        // a character without one is dropped, the rest kept
      {"\x7F\x01", {}},                      // control characters are keys, not text
      {"\xC3", {}},                          // a cut sequence
  };
  for (const TextCase& c : cases) {
    uint8_t out[32];
    const int n = TextToCp437(c.utf8, out, 32);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.cp437) << c.utf8;
  }
  uint8_t two[2];
  EXPECT_EQ(TextToCp437("abc", two, 2), 2);
}
#endif  // DG_HAVE_WINDOW
