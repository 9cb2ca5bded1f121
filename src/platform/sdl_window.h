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
struct SDL_Surface;

constexpr size_t kTitleCapacity = 160;  // bytes of the window title with the status text
constexpr int kDamageCapacity = 1024;   // changed rectangles kept for one present

// One pixel of the letterbox seen from the picture, along one axis: the two
// picture pixels (columns or rows) it is blended from and the second's share.
struct ScaleStep {
  uint16_t first = 0, second = 0;  // picture indices, second == first or first + 1
  uint8_t share = 0;               // the second's weight in 1/128
};

// Picture pixels to put on the window again, bounds inclusive.
struct PictureRect {
  int top = 0, bottom = -1, left = 0, right = -1;
};

// The window frontend's own record.
struct WindowState {
  SDL_Window* window = nullptr;       // the window, null before it opens
  bool foreign = false;               // a window of another program (--root, --window-id): display only
  // The picture is stretched to 4:3 here onto a canvas: the window's own
  // framebuffer, or where the window has none, a texture as large as the
  // window that the renderer copies 1:1.
  SDL_Surface* surface = nullptr;     // the framebuffer the canvas is, null: none yet
  bool drawsOnSurface = false;        // the framebuffer is used (else the renderer)
  bool layoutStale = true;            // the window's size changed: the canvas is laid out anew
  uint8_t* canvas = nullptr;          // the canvas's pixels (0xXXRRGGBB), null before the first layout
  int canvasPitch = 0;                // ... bytes from one row to the next
  int canvasWidth = 0, canvasHeight = 0;  // ... its size
  int canvasBoxX = 0, canvasBoxY = 0, canvasBoxWidth = 0, canvasBoxHeight = 0;  // its letterbox
  std::vector<ScaleStep> columnSteps;  // per letterbox column
  std::vector<ScaleStep> rowSteps;     // per letterbox row
  bool columnsCrisp = false;           // no column blends two picture columns (a whole factor)
  std::vector<uint64_t> blendedRow;    // per picture column, the row blend of one letterbox row, 16 bits a channel
  std::vector<uint32_t> freshRows;     // rows as the picture hooks give them, before comparing
  PictureRect damage[kDamageCapacity]; // picture pixels changed since the last present
  int damageCount = 0;                 // ... how many
  SDL_Renderer* renderer = nullptr;   // the renderer, without a framebuffer
  SDL_Texture* texture = nullptr;     // ... the canvas's texture, canvasWidth x canvasHeight
  std::vector<uint32_t> canvasPixels;  // ... the canvas's pixels

  // What is on the window, to present only what changed
  bool dirty = true;                  // something may have changed since the last present
  bool framebufferKept = false;       // the software renderer: the window keeps what was presented
  bool cursorShown = false;           // the text cursor is drawn on the picture
  int cursorColumn = 0, cursorRow = 0;  // ... in this cell (0-based)
  std::vector<uint32_t> pixels;       // the 640x350 picture on the window, ARGB rows
  std::chrono::steady_clock::time_point lastPresent{};  // when a picture was last presented
  std::chrono::steady_clock::time_point lastPump{};     // when the events were last pumped
  long presents = 0;                  // pictures put on the window (for tests)
  bool exposureHeld = false;          // an exposure before the first picture waits for it
  std::chrono::steady_clock::time_point exposedAt{};  // ... since then (painted black a frame later)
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

// The X display connection (an Xlib Display*) SDL keeps for the window;
// null when SDL does not run on X11 (sdl_x11.cpp, apart for Xlib's macros).
void* WindowX11Display(SDL_Window* window);

// The window module's record (linked into tests in place of the module).
extern "C" const FrontendModule* DayglobeWindowModule();

// A display the window can open is there: DISPLAY or WAYLAND_DISPLAY set and
// SDL's video starts with a real driver (not "offscreen" or "dummy").
bool WindowDisplayAvailable();

// The letterbox mapping of a window position to the 640x350 picture
// (clamped to the picture); for the mouse and its tests.
void WindowToPicture(int windowX, int windowY, int& x, int& y);
