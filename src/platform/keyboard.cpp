// Keyboard: the BIOS key buffer and its tail, shift state, tick counter,
// the --keys script and its delivery, the mouse driver's answers, and the
// end rule of headless runs.
//
// Delivery rule: a script item is handed over only where the program takes
// a key the user typed on purpose, and only into an empty buffer, one item
// per look: the key fetch (KeyAvailable), a wait for a key (ReadKey and
// WaitForKey on an empty buffer), a line read (ConsoleReadLine) and the
// pointer read of the tools (LookForPointerInput). The loops that throw
// typed keys away (KeyWaiting) take only what is already in the buffer.
// Each kind of look has its rule (kLookRules): how a {pass} met there
// completes, and what a headless run whose script is used up types there.
#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>

#include "platform/backend.h"

namespace {

// How a {pass} met by a look completes.
enum class PassWait : uint8_t {
  DisplayPass,  // when one more display pass has completed
  PointerRead,  // ... or at the next pointer read (no pass completes inside a tool)
  PassedOver,   // at once: the look waits for a key, so no pass can complete meanwhile
};

struct LookRule {
  InputLook look;
  PassWait pass;
  uint8_t endCharacter, endScanCode;  // headless, script used up, buffer empty: typed (0, 0: nothing)
};

// One row per kind of look, in the order of InputLook. The end keys are the
// end-of-script rule: a headless run never waits for a user who is not there.
constexpr LookRule kLookRules[] = {
    {InputLook::KeyFetch, PassWait::DisplayPass, 0, 0},     // passes go on; the run ends one pass later
    {InputLook::Pointer, PassWait::PointerRead, 27, 0x01},  // Escape: the tool ends
    {InputLook::Wait, PassWait::PassedOver, 27, 0x01},      // Escape answers the wait
    {InputLook::Line, PassWait::PassedOver, 13, 0x1C},      // Enter: the line ends as typed so far
};
static_assert(kLookRules[int(InputLook::KeyFetch)].look == InputLook::KeyFetch && kLookRules[int(InputLook::Pointer)].look == InputLook::Pointer &&
              kLookRules[int(InputLook::Wait)].look == InputLook::Wait && kLookRules[int(InputLook::Line)].look == InputLook::Line,
              "kLookRules is indexed by InputLook");

struct KeyName {
  const char* name;
  uint8_t character;
  uint8_t scanCode;
};

// Named keys of the key script, with their PC keyboard codes.
constexpr KeyName kKeyNames[] = {
    {"enter", 13, 0x1C},      {"esc", 27, 0x01},        {"bs", 8, 0x0E},
    {"f1", 0, 59},            {"up", 0, 72},            {"down", 0, 80},
    {"left", 0, 75},          {"right", 0, 77},         {"home", 0, 71},
    {"end", 0, 79},           {"ctrl-left", 0, 115},    {"ctrl-right", 0, 116},
    {"ctrl-up", 0, 160},      {"ctrl-down", 0, 164},
};

constexpr uint8_t kCtrlBit = 4, kAltBit = 8;
constexpr double kTicksPerSecond = 1193182.0 / 65536.0;  // the PC timer's 18.2 Hz

ScriptItem KeyItem(uint8_t character, uint8_t scanCode) {
  return ScriptItem{ScriptKind::Key, character, scanCode, 0, 0, 0};
}

bool ParseMouse(const std::string& args, ScriptItem& item) {
  char tail;
  int x, y, b;
  if (std::sscanf(args.c_str(), "%d %d %d %c", &x, &y, &b, &tail) != 3) return false;
  item = ScriptItem{ScriptKind::Mouse, 0, 0, x, y, b};
  return true;
}

uint16_t NextSlot(uint16_t offset) {
  offset += 2;
  return offset == kKeyBufferStart + 2 * kKeySlots ? kKeyBufferStart : offset;
}

void ClampMouse() {
  plat.mouseX = std::min(std::max(plat.mouseX, plat.mouseLowX), plat.mouseHighX);
  plat.mouseY = std::min(std::max(plat.mouseY, plat.mouseLowY), plat.mouseHighY);
}

void AdvanceScript() {
  plat.scriptNext++;
  if (plat.scriptNext >= plat.script.size()) plat.passesAtScriptEnd = plat.passesCompleted;
}

}  // namespace

bool ParseKeyScript(std::string_view text, std::vector<ScriptItem>& items, std::string& error) {
  items.clear();
  for (size_t i = 0; i < text.size(); i++) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\' || text[i + 1] == '{')) {
      i++;
      items.push_back(text[i] == 'n' ? KeyItem(13, 0x1C) : KeyItem(uint8_t(text[i]), 0));
    } else if (c == '\n') {
      items.push_back(KeyItem(13, 0x1C));
    } else if (c == '{') {
      const size_t close = text.find('}', i);
      if (close == std::string_view::npos) {
        error = "--keys: \"{\" without \"}\" (write \\{ for the character)";
        return false;
      }
      std::string name(text.substr(i + 1, close - i - 1));
      for (char& ch : name) ch = char(std::tolower(uint8_t(ch)));
      i = close;
      ScriptItem item{};
      bool known = true;
      if (name == "ctrl") item.kind = ScriptKind::Ctrl;
      else if (name == "alt") item.kind = ScriptKind::Alt;
      else if (name == "pass") item.kind = ScriptKind::Pass;
      else if (name.rfind("mouse ", 0) == 0) known = ParseMouse(name.substr(6), item);
      else {
        known = false;
        for (const KeyName& k : kKeyNames)
          if (name == k.name) {
            item = KeyItem(k.character, k.scanCode);
            known = true;
          }
      }
      if (!known) {
        error = "--keys: unknown key {" + name + "}";
        return false;
      }
      items.push_back(item);
    } else {
      items.push_back(KeyItem(uint8_t(c), 0));
    }
  }
  return true;
}

bool LoadKeyScript(std::string& error) {
  if (!ParseKeyScript(platformOptions.keys, plat.script, error)) return false;
  plat.scriptNext = 0;
  plat.passesAtScriptEnd = 0;
  for (const ScriptItem& item : plat.script)
    if (item.kind == ScriptKind::Mouse) plat.mouseInstalled = true;
  return true;
}

bool KeyBufferEmpty() { return plat.keyHead == plat.keyTail && !plat.haveSecondByte; }

bool ScriptUsedUp() { return plat.scriptNext >= plat.script.size(); }

void PushKey(uint8_t character, uint8_t scanCode) {
  const uint16_t next = NextSlot(plat.keyTail);
  if (next == plat.keyHead) return;  // full
  plat.keySlot[(plat.keyTail - kKeyBufferStart) / 2] = uint16_t(scanCode * 256 + character);
  plat.keyTail = next;
}

void LookForInput(InputLook look) {
  const LookRule& rule = kLookRules[int(look)];
  CheckUserBreak();
  FrontendPump();
  if (look == InputLook::Pointer) plat.pointerReads++;
  if (!KeyBufferEmpty()) return;
  while (plat.scriptNext < plat.script.size()) {
    const ScriptItem item = plat.script[plat.scriptNext];
    if (item.kind == ScriptKind::Pass) {
      if (!plat.passWaitArmed) {
        plat.passWaitArmed = true;
        plat.passWaitTarget = plat.passesCompleted + 1;
        plat.passWaitPointerTarget = plat.pointerReads + 1;
      }
      const bool done = rule.pass == PassWait::PassedOver || plat.passesCompleted >= plat.passWaitTarget ||
                        (rule.pass == PassWait::PointerRead && plat.pointerReads >= plat.passWaitPointerTarget);
      if (!done) return;
      plat.passWaitArmed = false;
      AdvanceScript();
      continue;
    }
    AdvanceScript();
    switch (item.kind) {
      case ScriptKind::Key: PushKey(item.character, item.scanCode); break;
      case ScriptKind::Ctrl: SetShiftState(plat.shiftState ^ kCtrlBit); break;
      case ScriptKind::Alt: SetShiftState(plat.shiftState ^ kAltBit); break;
      case ScriptKind::Mouse:
        // At the place the script last put it the mouse has not been moved:
        // only its buttons change, wherever the program moved the pointer
        // meanwhile (a release after a click that moved the pointer).
        if (!plat.scriptMouseGiven || item.x != plat.scriptMouseX || item.y != plat.scriptMouseY) {
          plat.mouseX = item.x;
          plat.mouseY = item.y;
          ClampMouse();
        }
        plat.scriptMouseGiven = true;
        plat.scriptMouseX = item.x;
        plat.scriptMouseY = item.y;
        SetMouseButtons(item.buttons);
        break;
      case ScriptKind::Pass: break;
    }
    return;
  }
  if (!RealTimeFrontend() && rule.endCharacter != 0)
    PushKey(rule.endCharacter, rule.endScanCode);
}

void AwaitKey(InputLook look) {
  while (KeyBufferEmpty()) {
    LookForInput(look);
    if (KeyBufferEmpty() && ScriptUsedUp()) FrontendIdle();
  }
}

bool KeyAvailable() {
  LookForInput(InputLook::KeyFetch);
  return !KeyBufferEmpty();
}

bool KeyWaiting() {
  CheckUserBreak();
  FrontendPump();
  return !KeyBufferEmpty();
}

void LookForPointerInput() { LookForInput(InputLook::Pointer); }

uint8_t ReadKey() {
  if (plat.haveSecondByte) {
    plat.haveSecondByte = false;
    return plat.secondByte;
  }
  AwaitKey(InputLook::Wait);
  const uint16_t word = plat.keySlot[(plat.keyHead - kKeyBufferStart) / 2];
  plat.keyHead = NextSlot(plat.keyHead);
  const uint8_t character = uint8_t(word & 0xFF);
  if (character == 0) {
    plat.haveSecondByte = true;
    plat.secondByte = uint8_t(word >> 8);
  }
  return character;
}

void DiscardWaitingKeys() {
  while (KeyWaiting()) ReadKey();
}

void WaitForKey() {
  if (!plat.haveSecondByte) AwaitKey(InputLook::Wait);
}

uint16_t keyTailMark;

uint16_t KeyTail() {
  CheckUserBreak();
  FrontendPump();
  return plat.keyTail;
}

uint8_t ShiftState() { return plat.shiftState; }

uint8_t TickCount() {
  if (!RealTimeFrontend()) return uint8_t(plat.ticks++);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - plat.startTime;
  return uint8_t(int64_t(elapsed.count() * kTicksPerSecond));
}

bool DisplayPassCompleted() {
  plat.passesCompleted++;
  if (plat.active != Frontend::Headless) return false;
  return ScriptUsedUp() && KeyBufferEmpty() && plat.passesCompleted > plat.passesAtScriptEnd;
}

// ---------------------------------------------------------------------------
// [SECTION] Mouse driver
// ---------------------------------------------------------------------------

bool MouseDriverInstalled() { return plat.mouseInstalled; }

int MouseReset() {
  if (!plat.mouseInstalled) return 0;
  plat.mouseLowX = 0, plat.mouseHighX = 639, plat.mouseLowY = 0, plat.mouseHighY = 349;
  plat.mouseX = 320, plat.mouseY = 175;
  return 3;
}

void MouseState(int& x, int& y, int& buttons) {
  FrontendPump();  // the mouse as it is now; script items come only through the looks
  x = plat.mouseX;
  y = plat.mouseY;
  buttons = plat.mouseButtons;
  plat.lastMousePoll = std::chrono::steady_clock::now();
  plat.mousePolls++;
}

void SetMouseButtons(int buttons) {
  plat.mousePresses |= buttons & ~plat.mouseButtons;
  plat.mouseButtons = buttons;
}

void ClickMouseButtons(int buttons) { plat.mousePresses |= buttons; }

void SetShiftState(uint8_t state) {
  plat.shiftPresses |= uint8_t(state & ~plat.shiftState);
  plat.shiftState = state;
}

int TakePointerPresses() {
  const int presses = plat.mousePresses | ((plat.shiftPresses >> 2) & 3);
  plat.mousePresses = 0;
  plat.shiftPresses = 0;
  return presses;
}

void WaitForPointerTick(uint8_t lastTick) {
  if (!RealTimeFrontend() || TickCount() != lastTick) return;
  // The next tick starts at a whole multiple of the tick length from the start.
  const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - plat.startTime).count();
  const double nextTick = std::floor(elapsed * kTicksPerSecond) + 1;
  const auto until = plat.startTime + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                          std::chrono::duration<double>(nextTick / kTicksPerSecond));
  FrontendWait(until, WakeOn::Event);
}

void MouseSetPosition(int x, int y) {
  const int oldX = plat.mouseX, oldY = plat.mouseY;
  plat.mouseX = x;
  plat.mouseY = y;
  ClampMouse();
  // The system pointer moves only for a new position: the motion event of a
  // warp to where it already is could arrive after a later warp and be taken
  // for the user moving it back.
  if (plat.mouseX != oldX || plat.mouseY != oldY) FrontendWarpMouse(plat.mouseX, plat.mouseY);
}

void MouseSetRangeX(int low, int high) {
  plat.mouseLowX = std::min(low, high);
  plat.mouseHighX = std::max(low, high);
  ClampMouse();
}

void MouseSetRangeY(int low, int high) {
  plat.mouseLowY = std::min(low, high);
  plat.mouseHighY = std::max(low, high);
  ClampMouse();
}
