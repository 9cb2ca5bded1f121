// Window frontend: the SDL2 window showing the EGA picture or the text
// screen, its keyboard, mouse and speaker, and its waiting between passes.
// Built as the module dayglobe-window.so; this is its state record.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

constexpr size_t kTitleCapacity = 160;  // bytes of the window title with the status text

// The window frontend's own record.
struct WindowState {
  SDL_Window* window = nullptr;       // the window, null before it opens
  SDL_Renderer* renderer = nullptr;   // its renderer
  SDL_Texture* texture = nullptr;     // 640x350 ARGB, stretched to 4:3 in the letterbox

  // What is on the window, to present only what changed
  bool dirty = true;                  // something may have changed since the last present
  bool framebufferKept = false;       // the software renderer: the window keeps what was presented
  bool cursorShown = false;           // the text cursor is drawn on the picture
  int cursorColumn = 0, cursorRow = 0;  // ... in this cell (0-based)
  std::vector<uint32_t> pixels;       // the 640x350 picture as ARGB rows for the texture
  std::chrono::steady_clock::time_point lastPresent{};  // when a picture was last presented
  std::chrono::steady_clock::time_point lastPump{};     // when the events were last pumped
  long presents = 0;                  // pictures put on the window (for tests)
  char title[kTitleCapacity] = {};    // the title on the window

  // Letterbox in window coordinates (mouse)
  int boxX = 0, boxY = 0, boxWidth = 640, boxHeight = 480;

  // Input
  uint8_t heldModifierKeys = 0;       // ModifierKeyBit of the modifier keys held
  bool warpPending = false;           // a warp's motion event is still to come
  int warpWindowX = 0, warpWindowY = 0;  // ... to this window position
  bool quitRequested = false;         // the window was closed

  // Speaker
  bool audioTried = false;            // the audio device was asked for (at the first tone)
  uint32_t audioDevice = 0;           // 0: none (silence)
  bool audioRunning = false;          // the device is unpaused
};

// The window state.
extern WindowState win;

// The window module's record (linked into tests in place of the module).
extern "C" const FrontendModule* DayglobeWindowModule();

// A display the window can open is there: DISPLAY or WAYLAND_DISPLAY set and
// SDL's video starts with a real driver (not "offscreen" or "dummy").
bool WindowDisplayAvailable();

// The letterbox mapping of a window position to the 640x350 picture
// (clamped to the picture); for the mouse and its tests.
void WindowToPicture(int windowX, int windowY, int& x, int& y);
