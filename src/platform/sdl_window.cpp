// Window frontend: the SDL2 window (picture, letterbox, title), its events
// (keys, modifier keys, mouse, close), presenting what changed at most once
// a frame, the text cursor, the speaker's square wave and sleeping in the
// event wait between passes.
#include "platform/sdl_window.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sdl_keys.h"

WindowState win;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFrame = std::chrono::microseconds(16667);   // at most one picture a frame (60 Hz)
constexpr auto kPumpInterval = std::chrono::milliseconds(2);  // events are fetched at most this often
constexpr auto kIdleWait = std::chrono::milliseconds(100);   // a blocking read's longest sleep
constexpr auto kCursorBlink = std::chrono::milliseconds(270);  // text cursor on, then off
constexpr int kCursorFirstRow = 12, kCursorLastRow = 13;     // underline rows of the 14-row cell
constexpr int kCellWidth = 8, kCellHeight = 14;
constexpr int kToneSampleRate = 22050;
constexpr int kToneMinimumMs = 20;                           // a started tone sounds at least this long
constexpr int16_t kToneAmplitude = 4000;
constexpr const char* kUnrealVideoDrivers[] = {"offscreen", "dummy"};

// ---------------------------------------------------------------------------
// [SECTION] Speaker
// ---------------------------------------------------------------------------

// The speaker: the program writes these, the audio thread reads them.
std::atomic<int> toneHertz{0};            // the tone asked for, 0 silent
std::atomic<uint32_t> toneStarts{0};      // counts tone starts, so a short tone is noticed
std::atomic<uint32_t> toneStartsSeen{0};  // starts the audio thread has taken up
std::atomic<int> toneStartHertz{0};       // frequency of the latest start
std::atomic<bool> toneSounding{false};    // the audio thread still plays something

// The audio thread's square wave: the tone asked for, and a tone that was
// started continues for its minimum length after it is stopped.
struct ToneWave {
  uint32_t startsSeen = 0;
  int playingHertz = 0;               // the frequency sounding
  int minimumSamplesLeft = 0;         // a started tone sounds at least this much longer
  double phase = 0;                   // 0..1 through one period
  int sampleRate = kToneSampleRate;
};

ToneWave wave;  // audio thread only

void ToneCallback(void*, Uint8* stream, int length) {
  ToneWave& t = wave;
  const uint32_t starts = toneStarts.load();
  if (starts != t.startsSeen) {
    t.startsSeen = starts;
    toneStartsSeen = starts;
    t.playingHertz = toneStartHertz.load();
    t.minimumSamplesLeft = t.sampleRate * kToneMinimumMs / 1000;
  }
  const int asked = toneHertz.load();
  if (asked > 0) t.playingHertz = asked;
  int16_t* out = reinterpret_cast<int16_t*>(stream);
  const int samples = length / 2;
  for (int i = 0; i < samples; ++i) {
    const bool on = t.playingHertz > 0 && (asked > 0 || t.minimumSamplesLeft > 0);
    out[i] = on ? (t.phase < 0.5 ? kToneAmplitude : int16_t(-kToneAmplitude)) : 0;
    if (on) {
      t.phase += double(t.playingHertz) / t.sampleRate;
      if (t.phase >= 1) t.phase -= 1;
    }
    if (t.minimumSamplesLeft > 0) t.minimumSamplesLeft--;
  }
  toneSounding = asked > 0 || t.minimumSamplesLeft > 0;
}

void OpenAudioDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want{};
  SDL_AudioSpec have{};
  want.freq = kToneSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = ToneCallback;
  win.audioDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  wave.sampleRate = have.freq > 0 ? have.freq : kToneSampleRate;
  if (win.audioDevice == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Opens the audio device at the first tone; none means silence.
void OpenSpeaker() {
  win.audioTried = true;
  // Audio libraries complain on standard error when there is no sound card;
  // no device only means silence, so they are hushed while the device opens.
  std::fflush(stderr);
  const int savedError = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, STDERR_FILENO);
  OpenAudioDevice();
  if (savedError >= 0) {
    dup2(savedError, STDERR_FILENO);
    close(savedError);
  }
  if (null >= 0) close(null);
}

// Pauses the audio device once the last tone has sounded out.
void QuietSpeaker() {
  if (!win.audioRunning || toneHertz.load() != 0) return;
  if (toneStartsSeen.load() != toneStarts.load() || toneSounding.load()) return;
  SDL_PauseAudioDevice(win.audioDevice, 1);
  win.audioRunning = false;
}

// ---------------------------------------------------------------------------
// [SECTION] Picture
// ---------------------------------------------------------------------------

// The letterbox: the largest 4:3 rectangle centred in width x height.
SDL_Rect Letterbox(int width, int height) {
  int w = width, h = width * 3 / 4;
  if (h > height) {
    h = height;
    w = height * 4 / 3;
  }
  return SDL_Rect{(width - w) / 2, (height - h) / 2, std::max(w, 1), std::max(h, 1)};
}

void UpdateLetterbox() {
  int w = 0, h = 0;
  SDL_GetWindowSize(win.window, &w, &h);
  const SDL_Rect box = Letterbox(w, h);
  win.boxX = box.x, win.boxY = box.y, win.boxWidth = box.w, win.boxHeight = box.h;
}

// The program's title, and the status text after it.
void UpdateTitle() {
  char title[kTitleCapacity];
  ProgramTitle(title, sizeof title);
  if (const std::string_view status = StatusText(); !status.empty()) {
    const size_t used = std::strlen(title);
    std::snprintf(title + used, sizeof title - used, " - %.*s", int(status.size()), status.data());
  }
  if (std::strcmp(title, win.title) == 0) return;
  std::memcpy(win.title, title, sizeof title);
  SDL_SetWindowTitle(win.window, title);
}

bool CursorPhaseOn(Clock::time_point now) {
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - plat.startTime);
  return (since / kCursorBlink) % 2 == 0;
}

// Puts rows first..last of the picture into the texture.
void UploadRows(int first, int last) {
  const SDL_Rect rows{0, first, kPictureWidth, last - first + 1};
  SDL_UpdateTexture(win.texture, &rows, &win.pixels[size_t(first) * kPictureWidth], kPictureWidth * 4);
}

struct RowRange {
  int first = kPictureHeight, last = -1;  // empty
  void Add(int a, int b) { first = std::min(first, a), last = std::max(last, b); }
};

// The text cursor: the underline of the cursor's cell in the cell's
// foreground colour, blinking; the cell it leaves is rendered again.
void UpdateCursor(Clock::time_point now, RowRange& rows) {
  const ConsoleScreen& screen = Console();
  const int column = screen.cursorColumn - 1, row = screen.cursorRow - 1;
  const bool onScreen = column >= 0 && column < kConsoleColumns && row >= 0 && row < kConsoleRows;
  const bool on = PictureTextMode() && onScreen && CursorPhaseOn(now);
  if (win.cursorShown && (!on || column != win.cursorColumn || row != win.cursorRow)) {
    const int top = win.cursorRow * kCellHeight;
    PictureRows(top, top + kCellHeight - 1, &win.pixels[size_t(top) * kPictureWidth]);
    rows.Add(top, top + kCellHeight - 1);
    win.cursorShown = false;
  }
  if (!on || win.cursorShown) return;
  uint32_t rgb[16];
  PicturePalette(rgb);
  const uint32_t colour = 0xFF000000u | rgb[screen.cells[row][column].attribute & 15];
  for (int r = kCursorFirstRow; r <= kCursorLastRow; ++r)
    std::fill_n(&win.pixels[size_t(row * kCellHeight + r) * kPictureWidth + column * kCellWidth], kCellWidth, colour);
  rows.Add(row * kCellHeight + kCursorFirstRow, row * kCellHeight + kCursorLastRow);
  win.cursorShown = true;
  win.cursorColumn = column, win.cursorRow = row;
}

// Puts the texture into the letterbox and presents it. The software
// renderer draws on the window's own framebuffer, which keeps the black
// borders from one present to the next: it clears only for a repaint.
void PresentTexture(bool repaint) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(win.renderer, &w, &h);
  const SDL_Rect box = Letterbox(w, h);
  if (repaint || !win.framebufferKept) {
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);
  }
  SDL_RenderCopy(win.renderer, win.texture, nullptr, &box);
  SDL_RenderPresent(win.renderer);
  win.presents++;
}

// Shows what the adapter shows now, when it differs from the window.
void ShowPicture(Clock::time_point now, bool repaint) {
  win.dirty = false;
  win.lastPresent = now;
  UpdateTitle();
  RowRange rows;
  if (PictureChangedRows(rows.first, rows.last))
    PictureRows(rows.first, rows.last, &win.pixels[size_t(rows.first) * kPictureWidth]);
  else
    rows = RowRange{};
  // Rows drawn again cover the cursor: it is drawn anew over them.
  if (win.cursorShown && rows.last >= 0 && win.cursorRow * kCellHeight + kCursorLastRow >= rows.first &&
      win.cursorRow * kCellHeight <= rows.last)
    win.cursorShown = false;
  UpdateCursor(now, rows);
  if (rows.last >= 0) UploadRows(rows.first, rows.last);
  if (rows.last >= 0 || repaint) PresentTexture(repaint);
}

// Presents a marked change once its frame has come, and the cursor blink.
void FlushPicture(Clock::time_point now) {
  if (PictureTextMode() && CursorPhaseOn(now) != win.cursorShown) win.dirty = true;
  if (win.dirty && now - win.lastPresent >= kFrame) ShowPicture(now, false);
}

// ---------------------------------------------------------------------------
// [SECTION] Events
// ---------------------------------------------------------------------------

void SetMouseFromWindow(int windowX, int windowY) {
  if (win.warpPending && windowX == win.warpWindowX && windowY == win.warpWindowY) {
    win.warpPending = false;  // the motion of our own warp: the position is already set
    return;
  }
  int x, y;
  WindowToPicture(windowX, windowY, x, y);
  plat.mouseX = std::clamp(x, plat.mouseLowX, plat.mouseHighX);
  plat.mouseY = std::clamp(y, plat.mouseLowY, plat.mouseHighY);
}

int ButtonBit(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
  }
}

void HandleKeyDown(const SDL_KeyboardEvent& key) {
  if (const uint8_t bit = ModifierKeyBit(key.keysym.sym)) {
    win.heldModifierKeys |= bit;
    SetShiftState(ShiftStateOf(win.heldModifierKeys));
    return;
  }
  // Ctrl counts as held when its key went down here or the event says so.
  uint16_t modifiers = key.keysym.mod;
  if (plat.shiftState & 4) modifiers |= KMOD_LCTRL;
  const PcKey pc = MapSdlKey(key.keysym.sym, modifiers);
  if (pc.kind == PcKeyKind::Break) plat.userBreak = 1;
  else if (pc.kind == PcKeyKind::Key) PushKey(pc.character, pc.scanCode);
}

void HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: win.quitRequested = true; break;
    case SDL_KEYDOWN: HandleKeyDown(e.key); break;
    case SDL_KEYUP:
      if (const uint8_t bit = ModifierKeyBit(e.key.keysym.sym)) {
        win.heldModifierKeys &= uint8_t(~bit);
        SetShiftState(ShiftStateOf(win.heldModifierKeys));
      }
      break;
    case SDL_TEXTINPUT: {
      uint8_t typed[SDL_TEXTINPUTEVENT_TEXT_SIZE];
      const int count = TextToCp437(e.text.text, typed, SDL_TEXTINPUTEVENT_TEXT_SIZE);
      for (int i = 0; i < count; ++i) PushKey(typed[i], 0);
      break;
    }
    case SDL_MOUSEMOTION: SetMouseFromWindow(e.motion.x, e.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
      SetMouseFromWindow(e.button.x, e.button.y);
      SetMouseButtons(plat.mouseButtons | ButtonBit(e.button.button));
      break;
    case SDL_MOUSEBUTTONUP:
      SetMouseFromWindow(e.button.x, e.button.y);
      SetMouseButtons(plat.mouseButtons & ~ButtonBit(e.button.button));
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:  // the key-ups go elsewhere now
          win.heldModifierKeys = 0;
          plat.shiftState = 0;
          plat.mouseButtons = 0;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
          UpdateLetterbox();
          ShowPicture(Clock::now(), true);
          break;
        default: break;
      }
      break;
    default: break;
  }
}

void HandleWaitingEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
}

// A closed window ends the program as X does: the orderly end, exit code 0.
void EndOnQuit() {
  if (!win.quitRequested) return;
  win.quitRequested = false;
  ExitProcess(0);
}

int PickScale() {
  if (platformOptions.scale > 0) return platformOptions.scale;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  return std::max(1, std::min(usable.w * 9 / 10 / 640, usable.h * 9 / 10 / 480));
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Entry points
// ---------------------------------------------------------------------------

bool WindowDisplayAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!(x11 && *x11) && !(wayland && *wayland)) return false;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  bool real = driver != nullptr;
  for (const char* unreal : kUnrealVideoDrivers)
    if (real && std::strcmp(driver, unreal) == 0) real = false;
  if (!real) SDL_QuitSubSystem(SDL_INIT_VIDEO);  // else it stays up for WindowStart
  return real;
}

namespace {

#include "platform/window_icon.inc"

// The title bar and the task switcher show Dayglobe's icon.
void SetWindowIcon(SDL_Window* window) {
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<unsigned char*>(kWindowIconRgba), kWindowIconSize, kWindowIconSize, 32,
      kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

void WindowStop();

bool WindowStart(std::string& error) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");       // Ctrl-C stays the platform's user break
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");  // the 350 rows stretched to 4:3
  // A picture of 640x350 a second needs no GPU: the software renderer on the
  // window's own framebuffer starts in a few milliseconds and keeps no
  // threads busy; where there is no such framebuffer (Wayland) SDL's
  // default renderer takes over.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open the window: ") + SDL_GetError();
    return false;
  }
  win = WindowState{};
  win.pixels.assign(size_t(kPictureWidth) * kPictureHeight, 0xFF000000u);
  const int scale = PickScale();
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (platformOptions.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  win.window = SDL_CreateWindow("Dayglobe", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                                480 * scale, flags);
  if (win.window) SetWindowIcon(win.window);
  if (win.window) win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
  win.framebufferKept = win.renderer != nullptr;
  if (win.window && !win.renderer) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, nullptr);
    win.renderer = SDL_CreateRenderer(win.window, -1, 0);
  }
  if (win.renderer)
    win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    kPictureWidth, kPictureHeight);
  if (!win.texture) {
    error = std::string("cannot open the window: ") + SDL_GetError();
    WindowStop();
    return false;
  }
  SDL_SetWindowMinimumSize(win.window, 320, 240);
  SDL_StartTextInput();
  UpdateLetterbox();
  plat.mouseInstalled = true;
  ShowPicture(Clock::now(), true);
  return true;
}

void WindowStop() {
  if (win.audioDevice) {
    SDL_CloseAudioDevice(win.audioDevice);
    win.audioDevice = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (win.texture) SDL_DestroyTexture(win.texture);
  if (win.renderer) SDL_DestroyRenderer(win.renderer);
  if (win.window) SDL_DestroyWindow(win.window);
  win.texture = nullptr, win.renderer = nullptr, win.window = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowPump() {
  const auto now = Clock::now();
  if (now - win.lastPump < kPumpInterval) return;
  win.lastPump = now;
  HandleWaitingEvents();
  FlushPicture(now);
  QuietSpeaker();
  EndOnQuit();
}

// Marks the picture as changed; the next pump or wait presents it (callers
// mark before they draw, so presenting here would show the page too early).
void WindowPresent() { win.dirty = true; }

void WindowWait(SteadyTime until, WakeOn wake) {
  for (;;) {
    const auto now = Clock::now();
    FlushPicture(now);
    QuietSpeaker();
    EndOnQuit();
    if (now >= until || plat.userBreak || (wake != WakeOn::Time && !KeyBufferEmpty())) return;
    auto next = until;
    if (win.dirty) next = std::min(next, win.lastPresent + kFrame);
    if (PictureTextMode()) {
      const auto since = now - plat.startTime;
      next = std::min(next, plat.startTime + (since / kCursorBlink + 1) * kCursorBlink);
    }
    if (win.audioRunning) next = std::min(next, now + std::chrono::milliseconds(kToneMinimumMs));
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    SDL_Event e;
    const bool event = SDL_WaitEventTimeout(&e, int(std::max<int64_t>(ms, 1))) != 0;
    if (event) {
      HandleEvent(e);
      HandleWaitingEvents();
    }
    win.lastPump = Clock::now();
    if (event && wake == WakeOn::Event) {
      EndOnQuit();
      return;
    }
  }
}

void WindowIdle() { WindowWait(Clock::now() + kIdleWait, WakeOn::Key); }

void WindowTone(int hertz) {
  if (hertz > 0 && !win.audioTried) {
    // Opening the audio device can take a good part of a second: what is
    // waiting to be shown goes on screen first.
    if (win.window && win.dirty) ShowPicture(Clock::now(), false);
    OpenSpeaker();
  }
  if (!win.audioDevice) return;
  if (hertz > 0) {
    toneStartHertz = hertz;
    toneStarts++;
  }
  toneHertz = std::max(hertz, 0);
  if (hertz > 0 && !win.audioRunning) {
    SDL_PauseAudioDevice(win.audioDevice, 0);
    win.audioRunning = true;
  }
}

void WindowHoldScreen() {
  if (!win.window) return;
  ShowPicture(Clock::now(), true);
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);  // typed before the report
  for (;;) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, int(kIdleWait.count()))) {
      if (e.type == SDL_QUIT) return;
      // A fresh press of a key other than Ctrl, Alt and the like; keys held
      // or typed before the report do not dismiss it.
      if (e.type == SDL_KEYDOWN && !e.key.repeat && ModifierKeyBit(e.key.keysym.sym) == 0) return;
      if (e.type == SDL_WINDOWEVENT) HandleEvent(e);
    }
    if (plat.userBreak) return;
    FlushPicture(Clock::now());
  }
}

void WindowWarpMouse(int x, int y) {
  if (!win.window || SDL_GetMouseFocus() != win.window) return;  // never pull the pointer in from outside
  win.warpWindowX = win.boxX + (2 * x + 1) * win.boxWidth / (2 * kPictureWidth);
  win.warpWindowY = win.boxY + (2 * y + 1) * win.boxHeight / (2 * kPictureHeight);
  win.warpPending = true;
  SDL_WarpMouseInWindow(win.window, win.warpWindowX, win.warpWindowY);
}

const FrontendModule kWindowModule = {
    kFrontendModuleVersion, sizeof(PlatformState), WindowDisplayAvailable, WindowStart, WindowStop, WindowPump,
    WindowPresent, WindowWait, WindowIdle, WindowTone, WindowWarpMouse, WindowHoldScreen,
};

}  // namespace

extern "C" const FrontendModule* DayglobeWindowModule() { return &kWindowModule; }

void WindowToPicture(int windowX, int windowY, int& x, int& y) {
  x = std::clamp(int((int64_t(windowX) - win.boxX) * kPictureWidth / win.boxWidth), 0, kPictureWidth - 1);
  if (windowX < win.boxX) x = 0;
  y = std::clamp(int((int64_t(windowY) - win.boxY) * kPictureHeight / win.boxHeight), 0, kPictureHeight - 1);
  if (windowY < win.boxY) y = 0;
}
