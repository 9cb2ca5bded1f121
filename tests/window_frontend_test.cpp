// The window frontend under SDL's dummy video driver: display detection,
// pushed key, text, modifier, mouse and quit events arriving through the
// platform's keyboard and mouse services, and presenting only changes.
#ifdef DG_HAVE_WINDOW
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "graphics/graphics.h"
#include "platform/sdl_window.h"

namespace {

class WindowFrontend : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    platformOptions = PlatformOptions{};
    platformOptions.frontend = Frontend::Window;
    platformOptions.scale = 1;
    gd = GraphicsDevice{};
    InstallPictureSource();
    UseLinkedFrontend(Frontend::Window, DayglobeWindowModule());
    std::string error;
    ASSERT_TRUE(PlatformStart(error)) << error;
    ASSERT_EQ(plat.active, Frontend::Window);
  }
  void TearDown() override { PlatformStop(); }
};

void PushKeyEvent(Uint32 type, SDL_Keycode key, uint16_t modifiers = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  e.key.keysym.mod = modifiers;
  SDL_PushEvent(&e);
}

void PushText(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
  SDL_PushEvent(&e);
}

void PushMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

void PushButton(Uint32 type, uint8_t button, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

// A look for input that takes the pushed events (the pump's rate limit aside).
bool Look() {
  win.lastPump = {};
  return KeyAvailable();
}

}  // namespace

TEST(WindowDisplay, AutoNeedsARealDisplay) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  platformOptions = PlatformOptions{};
  std::string error;

  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_FALSE(WindowDisplayAvailable());
  EXPECT_FALSE(FrontendStart(error));
  EXPECT_NE(error.find("--headless"), std::string::npos) << error;

  setenv("DISPLAY", ":9999", 1);  // set, but SDL only finds its dummy driver
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  // The video starts in the C locale; the user's LC_ALL (or none) is kept.
  const char* locale = std::getenv("LC_ALL");
  const std::string savedLocale = locale ? locale : "";
  for (const char* user : {"de_DE.UTF-8", static_cast<const char*>(nullptr)}) {
    if (user) setenv("LC_ALL", user, 1);
    else unsetenv("LC_ALL");
    EXPECT_FALSE(WindowDisplayAvailable());
    const char* after = std::getenv("LC_ALL");
    if (user) EXPECT_STREQ(after, user);
    else EXPECT_EQ(after, nullptr);
  }
  if (locale) setenv("LC_ALL", savedLocale.c_str(), 1);
  else unsetenv("LC_ALL");

  if (display) setenv("DISPLAY", saved.c_str(), 1);
  else unsetenv("DISPLAY");
}

// --scale is held to the screen's usable area (the dummy driver's screen is
// 1024x768: scale 1), with a note that says so.
TEST(WindowScale, HeldToTheScreenWithANote) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  platformOptions = PlatformOptions{};
  platformOptions.frontend = Frontend::Window;
  platformOptions.scale = 3;
  gd = GraphicsDevice{};
  InstallPictureSource();
  UseLinkedFrontend(Frontend::Window, DayglobeWindowModule());
  std::string error;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(PlatformStart(error)) << error;
  const std::string note = testing::internal::GetCapturedStderr();
  int w = 0, h = 0;
  SDL_GetWindowSize(win.window, &w, &h);
  PlatformStop();
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_NE(note.find("--scale 3 does not fit the screen's usable area of 1024x768: the window takes scale 1"),
            std::string::npos)
      << note;
}

TEST_F(WindowFrontend, KeysAndTextArriveAsPcCodesMovingTheTail) {
  const uint16_t tail = KeyTail();
  PushKeyEvent(SDL_KEYDOWN, SDLK_RETURN);
  PushKeyEvent(SDL_KEYDOWN, SDLK_a);  // the letter itself comes as text
  PushText("a\xC3\xA9");
  PushKeyEvent(SDL_KEYDOWN, SDLK_F1);
  PushKeyEvent(SDL_KEYDOWN, SDLK_RIGHT, KMOD_LCTRL);
  ASSERT_TRUE(Look());
  EXPECT_EQ(uint16_t(KeyTail() - tail), 5 * 2);
  const uint8_t expected[] = {13, 'a', 0x82, 0, 59, 0, 116};
  for (uint8_t c : expected) EXPECT_EQ(ReadKey(), c);
  EXPECT_FALSE(Look());
}

TEST_F(WindowFrontend, CtrlAndAltComeFromTheirKeyEvents) {
  PushKeyEvent(SDL_KEYDOWN, SDLK_LCTRL);
  Look();
  EXPECT_EQ(ShiftState(), 4);
  PushKeyEvent(SDL_KEYDOWN, SDLK_RALT);
  Look();
  EXPECT_EQ(ShiftState(), 12);
  PushKeyEvent(SDL_KEYUP, SDLK_LCTRL);
  Look();
  EXPECT_EQ(ShiftState(), 8);
  // Held Ctrl counts even when a key event carries no modifier bits.
  PushKeyEvent(SDL_KEYDOWN, SDLK_RCTRL);
  PushKeyEvent(SDL_KEYDOWN, SDLK_LEFT, 0);
  ASSERT_TRUE(Look());
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 115);
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;  // its key-ups will go elsewhere
  SDL_PushEvent(&lost);
  Look();
  EXPECT_EQ(ShiftState(), 0);
}

TEST_F(WindowFrontend, CtrlCIsTheUserBreakAndClosingEndsInOrder) {
  PushKeyEvent(SDL_KEYDOWN, SDLK_LCTRL);
  PushKeyEvent(SDL_KEYDOWN, SDLK_c);
  Look();
  try {
    Look();
    FAIL() << "no user break";
  } catch (const RunErrorException& e) {
    EXPECT_EQ(e.code, 255);
  }
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  try {
    Look();
    FAIL() << "closing the window did not end the program";
  } catch (const RunErrorException& e) {
    EXPECT_EQ(e.code, 0);  // as X: the orderly end
  }
  EXPECT_FALSE(Look());  // the close is taken once
}

TEST_F(WindowFrontend, MouseFollowsTheLetterboxAndRanges) {
  EXPECT_TRUE(MouseDriverInstalled());
  EXPECT_EQ(MouseReset(), 3);
  int x, y, b;
  PushMotion(320, 240);
  MouseState(x, y, b);
  win.lastPump = {};
  MouseState(x, y, b);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 175);

  // A wide window: the picture is a 640x480 box 180 pixels from the left.
  SDL_SetWindowSize(win.window, 1000, 480);
  SDL_Event resized{};
  resized.type = SDL_WINDOWEVENT;
  resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  SDL_PushEvent(&resized);
  Look();
  struct Case {
    int windowX, windowY, x, y;
  };
  for (const Case& c : {Case{100, 10, 0, 7}, Case{180, 0, 0, 0}, Case{819, 479, 639, 349},
                        Case{999, 479, 639, 349}, Case{500, 240, 320, 175}}) {
    int px, py;
    WindowToPicture(c.windowX, c.windowY, px, py);
    EXPECT_EQ(px, c.x) << c.windowX;
    EXPECT_EQ(py, c.y) << c.windowY;
  }

  MouseSetRangeX(100, 200);
  MouseSetRangeY(50, 60);
  PushMotion(999, 0);
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 999, 0);
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 999, 0);
  win.lastPump = {};
  MouseState(x, y, b);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 50);
  EXPECT_EQ(b, 5);
  PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 500, 240);  // a button carries its position
  win.lastPump = {};
  MouseState(x, y, b);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 60);
}

TEST_F(WindowFrontend, APressReleasedWithinOnePumpIsStillAClick) {
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 320, 240);
  PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 320, 240);
  PushKeyEvent(SDL_KEYDOWN, SDLK_LALT);
  PushKeyEvent(SDL_KEYUP, SDLK_LALT);
  int x, y, b;
  win.lastPump = {};
  MouseState(x, y, b);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(ShiftState(), 0);
  EXPECT_EQ(TakePointerPresses(), 3);  // the left button, and Alt for the right one
  EXPECT_EQ(TakePointerPresses(), 0);  // counted once

  // Held across reads: one press, however many pumps see it held.
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 320, 240);
  win.lastPump = {};
  MouseState(x, y, b);
  EXPECT_EQ(TakePointerPresses(), 2);
  win.lastPump = {};
  MouseState(x, y, b);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(TakePointerPresses(), 0);
}

TEST_F(WindowFrontend, PresentsOnlyWhatChangedAndTheBlinkingCursor) {
  Delay(20);
  const long before = win.presents;
  for (int i = 0; i < 5; ++i) VideoChanged();
  Delay(20);
  EXPECT_EQ(win.presents, before);  // nothing changed: nothing presented

  gd.loadedPalette[4] = 0x3F;  // white
  gd.planes[gd.shownPage][2][80 * 100] = 0x80;  // pixel (0, 100) colour 4
  VideoChanged();
  Delay(20);
  EXPECT_EQ(win.presents, before + 1);
  EXPECT_EQ(win.pixels[100 * 640], 0xFFFFFFFFu);

  // Text mode: the cursor is an underline on rows 12 and 13 of its cell.
  gd.textMode = true;
  gd.loadedPalette[1] = 0x01, gd.loadedPalette[14] = 0x3E;  // blue, yellow: the blink shows
  ConsoleSetAttribute(0x1E);
  ConsoleClear();
  ConsoleGotoXY(5, 3);
  VideoChanged();
  for (int i = 0; i < 100 && !win.cursorShown; ++i) Delay(10);
  ASSERT_TRUE(win.cursorShown);
  const int cell = (2 * 14) * 640 + 4 * 8;
  uint32_t rgb[16];
  PicturePalette(rgb);
  EXPECT_EQ(win.pixels[cell + 11 * 640], 0xFF000000u | rgb[1]);   // background
  EXPECT_EQ(win.pixels[cell + 12 * 640], 0xFF000000u | rgb[14]);  // cursor in the foreground colour
  EXPECT_EQ(win.pixels[cell + 13 * 640 + 7], 0xFF000000u | rgb[14]);
  const long shown = win.presents;
  Delay(300);
  EXPECT_GE(win.presents, shown + 1);  // it blinks
}

// Nothing is put up before there is a picture: an exposure of the window
// waits for it, and the first picture is put up whole at once; an exposure
// that no picture follows is painted black a frame later.
TEST_F(WindowFrontend, FirstPictureIsPutUpWholeAtOnce) {
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  SDL_PushEvent(&exposed);
  Look();
  EXPECT_EQ(win.presents, 0);  // the picture is still all black
  gd.loadedPalette[4] = 0x3F;
  gd.planes[gd.shownPage][2][80 * 100] = 0x80;
  VideoChanged();
  Look();
  ASSERT_EQ(win.presents, 1);
  EXPECT_EQ(win.pixels[100 * 640], 0xFFFFFFFFu);
  EXPECT_FALSE(win.exposureHeld);
}

TEST_F(WindowFrontend, AnExposureWithoutAPictureIsPaintedBlackAFrameLater) {
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  SDL_PushEvent(&exposed);
  Look();
  ASSERT_TRUE(win.exposureHeld);
  EXPECT_EQ(win.presents, 0);
  win.exposedAt -= std::chrono::milliseconds(17);  // a frame has passed
  Look();
  EXPECT_EQ(win.presents, 1);
  EXPECT_FALSE(win.exposureHeld);
}

// The crisp stretch's model: letterbox pixel t of `target` along an axis
// covers the picture span [t, t + 1) x source / target; its colour is the
// picture pixels' mean weighted by how much of the span each covers.
struct Cover {
  int first, second;
  double secondWeight;
};
Cover CoverOf(int t, int source, int target) {
  // In units of 1/target picture pixel, exactly.
  const int64_t start = int64_t(t) * source, end = start + source;
  const int first = int(start / target);
  const int64_t edge = int64_t(first + 1) * target;
  if (end <= edge) return {first, first, 0};
  return {first, first + 1, double(end - edge) / double(source)};
}

// The picture on the framebuffer, in every letterbox (wider, taller, shrunk,
// uneven), after each resize and after changes that reach only a few
// letterbox pixels (the picture's edges, its middle, a whole row, a column):
// with --smooth, SDL's own linear stretch, pixel for pixel; by default, where
// the letterbox is larger, crisp blocks (each letterbox pixel inside one
// picture pixel exactly its colour, one blended pixel at most where a block's
// edge falls inside it), and where it is smaller SDL's linear stretch again.
TEST_F(WindowFrontend, StretchesCrisplyOrAsSdlScalesLinearly) {
  ASSERT_TRUE(win.drawsOnSurface);
  uint32_t seed = 12345;
  for (int page = 0; page < 2; ++page)
    for (auto& plane : gd.planes[page])
      for (uint8_t& byte : plane) byte = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  for (int c = 0; c < 16; ++c) gd.loadedPalette[c] = uint8_t(c * 4 + (c & 3));
  std::vector<uint32_t> picture(640 * 350);
  const auto setPixel = [](int x, int y, int colour) {
    for (int plane = 0; plane < 4; ++plane) {
      uint8_t& byte = gd.planes[gd.shownPage][plane][y * 80 + x / 8];
      byte = uint8_t((colour >> plane & 1) ? byte | 0x80 >> x % 8 : byte & ~(0x80 >> x % 8));
    }
  };
  // Counts the letterbox pixels that differ from the wanted ones (black outside).
  const auto countWrong = [&](const char* what, auto want, int tolerance) {
    SDL_Surface* shown = SDL_GetWindowSurface(win.window);
    ASSERT_NE(shown, nullptr);
    int wrong = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < shown->h; ++y)
      for (int x = 0; x < shown->w; ++x) {
        const int bx = x - win.canvasBoxX, by = y - win.canvasBoxY;
        const bool inBox = bx >= 0 && bx < win.canvasBoxWidth && by >= 0 && by < win.canvasBoxHeight;
        int exactness = 0;
        const uint32_t wanted = inBox ? want(bx, by, exactness) : 0;
        const uint32_t got = static_cast<const uint32_t*>(shown->pixels)[y * shown->pitch / 4 + x] & 0xFFFFFF;
        int off = 0;
        for (int shift : {0, 8, 16}) off = std::max(off, std::abs(int(got >> shift & 255) - int(wanted >> shift & 255)));
        if (off > (exactness ? 0 : tolerance) && wrong++ == 0) firstX = x, firstY = y;
      }
    EXPECT_EQ(wrong, 0) << what << " in " << shown->w << "x" << shown->h << (platformOptions.smooth ? " smooth" : " crisp")
                        << ", first at " << firstX << "," << firstY;
  };
  const auto expectStretch = [&](const char* what) {
    PictureRows(0, 349, picture.data());
    const bool crisp = !platformOptions.smooth && win.canvasBoxWidth >= 640 && win.canvasBoxHeight >= 350;
    if (crisp) {
      const auto want = [&](int bx, int by, int& exact) {
        const Cover cx = CoverOf(bx, 640, win.canvasBoxWidth), cy = CoverOf(by, 350, win.canvasBoxHeight);
        exact = cx.secondWeight == 0 && cy.secondWeight == 0;
        uint32_t rgb = 0;
        for (int shift : {0, 8, 16}) {
          const auto at = [&](int x, int y) { return double(picture[size_t(y) * 640 + x] >> shift & 255); };
          const auto along = [&](int y) { return at(cx.first, y) * (1 - cx.secondWeight) + at(cx.second, y) * cx.secondWeight; };
          rgb |= uint32_t(along(cy.first) * (1 - cy.secondWeight) + along(cy.second) * cy.secondWeight + 0.5) << shift;
        }
        return rgb;
      };
      countWrong(what, want, 3);  // 7-bit weights down and across
      return;
    }
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(picture.data(), 640, 350, 32, 640 * 4, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* expected =
        SDL_CreateRGBSurfaceWithFormat(0, win.canvasBoxWidth, win.canvasBoxHeight, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_EQ(SDL_SoftStretchLinear(source, nullptr, expected, nullptr), 0) << SDL_GetError();
    const auto want = [&](int bx, int by, int&) {
      return static_cast<const uint32_t*>(expected->pixels)[by * expected->pitch / 4 + bx] & 0xFFFFFF;
    };
    countWrong(what, want, 0);
    SDL_FreeSurface(expected);
    SDL_FreeSurface(source);
  };
  struct Size {
    int width, height, boxX, boxY, boxWidth, boxHeight;
  };
  for (const bool smooth : {true, false}) {
    platformOptions.smooth = smooth;
    for (const Size& size : {Size{640, 480, 0, 0, 640, 480}, Size{1000, 480, 180, 0, 640, 480},
                             Size{800, 700, 0, 50, 800, 600}, Size{1283, 961, 1, 0, 1281, 961},
                             Size{1280, 960, 0, 0, 1280, 960}, Size{320, 240, 0, 0, 320, 240},
                             Size{577, 400, 22, 0, 533, 400}}) {
      if (!smooth && size.boxWidth < 640 && size.boxHeight >= 350) continue;  // one axis shrunk: no model here
      SDL_SetWindowSize(win.window, size.width, size.height);
      SDL_Event resized{};
      resized.type = SDL_WINDOWEVENT;
      resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
      SDL_PushEvent(&resized);
      VideoChanged();
      Delay(20);
      EXPECT_EQ(win.canvasBoxX, size.boxX);
      EXPECT_EQ(win.canvasBoxY, size.boxY);
      EXPECT_EQ(win.canvasBoxWidth, size.boxWidth);
      EXPECT_EQ(win.canvasBoxHeight, size.boxHeight);
      expectStretch("after the resize");
      struct Change {
        const char* what;
        int left, top, right, bottom;
      };
      for (const Change& change :
           {Change{"top left pixel", 0, 0, 0, 0}, Change{"bottom right pixel", 639, 349, 639, 349},
            Change{"middle pixel", 320, 175, 320, 175}, Change{"a row", 0, 200, 639, 200},
            Change{"a column", 31, 0, 31, 349}, Change{"tile edges", 63, 10, 64, 12}}) {
        for (int y = change.top; y <= change.bottom; ++y)
          for (int x = change.left; x <= change.right; ++x) setPixel(x, y, (x + y) % 16);
        VideoChanged();
        Delay(20);
        expectStretch(change.what);
      }
      // A pixel in every tile every few rows: more rectangles than are kept.
      for (int y = 0; y < 350; y += 5)
        for (int x = y % 32; x < 640; x += 32) setPixel(x, y, (x + y + 1) % 16);
      VideoChanged();
      Delay(20);
      expectStretch("a lattice of pixels");
    }
  }
}

// At a whole factor across (1280 wide) no column is blended: every pixel of
// a letterbox row inside a picture row is a picture pixel, each repeated
// twice; down the 960 rows (2.74 a picture row) at most one row in a block's
// three is blended.
TEST_F(WindowFrontend, CrispAtAWholeFactorBlendsNoColumn) {
  for (int x = 0; x < 640; ++x)  // columns of alternating colours: any blend shows
    for (int plane = 0; plane < 4; ++plane)
      for (int y = 0; y < 350; ++y) {
        uint8_t& byte = gd.planes[gd.shownPage][plane][y * 80 + x / 8];
        const int colour = (x + y) % 2 ? 15 : 1;
        byte = uint8_t((colour >> plane & 1) ? byte | 0x80 >> x % 8 : byte & ~(0x80 >> x % 8));
      }
  for (int c = 0; c < 16; ++c) gd.loadedPalette[c] = uint8_t(c * 4 + (c & 3));
  SDL_SetWindowSize(win.window, 1280, 960);
  SDL_Event resized{};
  resized.type = SDL_WINDOWEVENT;
  resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  SDL_PushEvent(&resized);
  VideoChanged();
  Delay(20);
  ASSERT_TRUE(win.columnsCrisp);
  static uint32_t picture[640];
  SDL_Surface* shown = SDL_GetWindowSurface(win.window);
  ASSERT_EQ(shown->w, 1280);
  uint32_t colours[2];
  PictureRows(0, 0, picture);
  colours[0] = picture[0] & 0xFFFFFF, colours[1] = picture[1] & 0xFFFFFF;
  int blendedRows = 0, wrong = 0;
  for (int y = 0; y < 960; ++y) {
    const uint32_t* row = static_cast<const uint32_t*>(shown->pixels) + y * shown->pitch / 4;
    bool blended = false;
    for (int x = 0; x < 1280; x += 2) {
      wrong += (row[x] & 0xFFFFFF) != (row[x + 1] & 0xFFFFFF);
      if ((row[x] & 0xFFFFFF) != colours[0] && (row[x] & 0xFFFFFF) != colours[1]) blended = true;
    }
    blendedRows += blended;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_LE(blendedRows, 350);
  EXPECT_GE(blendedRows, 200);  // 2.74 is not whole: there are some
}

// Each wait ends on what it wakes on, long before its time; the frame-slot
// and clock waits end at once with a key already typed.
TEST_F(WindowFrontend, WaitsWakeOnWhatTheyAreFor) {
  using std::chrono::seconds;
  const auto wait = [](WakeOn wake, void (*push)()) {
    push();
    const auto start = std::chrono::steady_clock::now();
    FrontendWait(start + seconds(20), wake);
    return std::chrono::steady_clock::now() - start < seconds(10);
  };
  EXPECT_TRUE(wait(WakeOn::Event, [] { PushMotion(10, 10); }));
  EXPECT_TRUE(wait(WakeOn::Key, [] { PushText("a"); }));
  EXPECT_TRUE(wait(WakeOn::Event, [] {}));  // the key still in the buffer
  DiscardWaitingKeys();
  EXPECT_TRUE(wait(WakeOn::Event, [] { PushText("b"); }));
  DiscardWaitingKeys();

  // A clock wait sleeps to the next second of the clock at most.
  const auto start = std::chrono::steady_clock::now();
  WaitForClockTick();
  EXPECT_LE(std::chrono::steady_clock::now() - start, seconds(1) + std::chrono::milliseconds(500));
  PushText("c");
  Look();
  platformOptions.fps = 1;
  plat.nextFrameSlot = std::chrono::steady_clock::now() + seconds(20);
  const auto slotStart = std::chrono::steady_clock::now();
  WaitForFrameSlot();
  EXPECT_LT(std::chrono::steady_clock::now() - slotStart, seconds(10));
}

TEST_F(WindowFrontend, NoAudioDeviceIsSilence) {
  StartTone(440);
  Delay(5);
  StopTone();
  EXPECT_EQ(win.audioDevice, 0u);
  EXPECT_TRUE(win.audioTried);
}
#endif  // DG_HAVE_WINDOW

#ifdef DG_HAVE_WINDOW
TEST_F(WindowFrontend, StatusTextFollowsTheTitle) {
  SetStatusText("Click a point to zoom");
  Delay(40);
  EXPECT_STREQ(SDL_GetWindowTitle(win.window), "Dayglobe - Click a point to zoom");
  SetStatusText("");
  Delay(40);
  EXPECT_STREQ(SDL_GetWindowTitle(win.window), "Dayglobe");
}
#endif  // DG_HAVE_WINDOW
