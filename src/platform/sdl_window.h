// Window frontend: the SDL2 window showing the EGA picture or the text
// screen, its keyboard, mouse and speaker, and its waiting between passes.
// Its entry points are declared in backend.h; this is its state record.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;


struct WindowState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;     // 640x350 ARGB, stretched to 4:3 in the letterbox

  // What is on the window, to present only what changed
  bool dirty = true;                  // something may have changed since the last present
  bool shownText = false;             // the last picture was the text screen
  bool cursorShown = false;           // the last text picture had the cursor drawn
  std::vector<uint8_t> shownPlanes;   // the graphics page last presented: 4 planes of 350 rows of 80 bytes
  ConsoleScreen shownConsole{};       // the text screen last presented
  uint32_t shownRgb[16] = {};         // the palette last presented
  std::vector<uint8_t> indices;       // 640x350 palette indices of the picture
  std::vector<uint32_t> pixels;       // ... as ARGB rows for the texture
  std::chrono::steady_clock::time_point lastPresent{};
  std::chrono::steady_clock::time_point lastPump{};
  long presents = 0;                  // pictures put on the window (for tests)
  int16_t titleMap = -1;              // the map number the title names

  // Letterbox in window coordinates (mouse)
  int boxX = 0, boxY = 0, boxWidth = 640, boxHeight = 480;

  // Input
  uint8_t heldModifierKeys = 0;       // ModifierKeyBit of the modifier keys held
  bool warpPending = false;           // a warp's motion event is still to come
  int warpWindowX = 0, warpWindowY = 0;
  bool quitRequested = false;         // the window was closed

  // Speaker
  bool audioTried = false;            // the audio device was asked for (at the first tone)
  uint32_t audioDevice = 0;           // 0: none (silence)
  bool audioRunning = false;          // the device is unpaused
};

extern WindowState win;

// The letterbox mapping of a window position to the 640x350 picture
// (clamped to the picture); for the mouse and its tests.
void WindowToPicture(int windowX, int windowY, int& x, int& y);
