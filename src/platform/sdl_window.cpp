// Window frontend: the SDL2 window (picture, letterbox, title), its events
// (keys, modifier keys, mouse, close), presenting what changed at most once
// a frame (stretched onto the window's framebuffer, only the changed
// rectangles), the text cursor, the speaker's square wave and sleeping in
// the event wait between passes.
#include "platform/sdl_window.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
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
constexpr int kTileWidth = 32;                               // picture columns compared as one
constexpr int kTileColumns = kPictureWidth / kTileWidth;
constexpr int kTileRowGap = 3;                               // changed rows this close share a rectangle
constexpr int kToneSampleRate = 22050;
constexpr int kToneMinimumMs = 20;                           // a started tone sounds at least this long
constexpr int16_t kToneAmplitude = 4000;
constexpr const char* kUnrealVideoDrivers[] = {"offscreen", "dummy"};
constexpr uint32_t kBlack = 0xFF000000u;                     // the letterbox's borders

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

// Notes picture pixels as changed; a full list takes them into its last entry.
void AddDamage(const PictureRect& rect) {
  if (win.damageCount < kDamageCapacity) {
    win.damage[win.damageCount++] = rect;
    return;
  }
  PictureRect& last = win.damage[kDamageCapacity - 1];
  last = PictureRect{std::min(last.top, rect.top), std::max(last.bottom, rect.bottom), std::min(last.left, rect.left),
                     std::max(last.right, rect.right)};
}

// Whether a tile of fresh pixels differs from the shown ones (a loop of a
// fixed length the compiler turns into a few vector compares).
bool TileDiffers(const uint32_t* fresh, const uint32_t* shown) {
  uint32_t differ = 0;
  for (int i = 0; i < kTileWidth; ++i) differ |= fresh[i] ^ shown[i];
  return differ != 0;
}

// Takes rows first..last from the picture hooks into the window's picture
// and notes what differs, per tile column as runs of nearby rows with the
// columns that changed in them: the legend's seconds, the places' times or a
// terminator edge change a few pixels of many rows, which stay a few small
// rectangles.
void TakeRows(int first, int last) {
  PictureRows(first, last, win.freshRows.data());
  PictureRect runs[kTileColumns];  // per tile column, the pixels changed in the latest rows
  const auto closeRun = [&](int tile) {
    if (runs[tile].bottom < runs[tile].top) return;
    AddDamage(runs[tile]);
    runs[tile] = PictureRect{};
  };
  for (int y = first; y <= last; ++y) {
    const uint32_t* fresh = &win.freshRows[size_t(y - first) * kPictureWidth];
    uint32_t* shown = &win.pixels[size_t(y) * kPictureWidth];
    for (int tile = 0; tile < kTileColumns; ++tile) {
      int left = tile * kTileWidth, right = left + kTileWidth - 1;
      if (!TileDiffers(fresh + left, shown + left)) continue;
      while (fresh[left] == shown[left]) ++left;
      while (fresh[right] == shown[right]) --right;
      std::memcpy(shown + left, fresh + left, size_t(right - left + 1) * sizeof *fresh);
      PictureRect& run = runs[tile];
      if (run.bottom >= run.top && y - run.bottom > kTileRowGap) closeRun(tile);
      if (run.bottom < run.top) run = PictureRect{y, y, left, right};
      else run = PictureRect{run.top, y, std::min(run.left, left), std::max(run.right, right)};
    }
  }
  for (int tile = 0; tile < kTileColumns; ++tile) closeRun(tile);
}

// The text cursor: the underline of the cursor's cell in the cell's
// foreground colour, blinking; the cell it leaves is taken again.
void UpdateCursor(Clock::time_point now) {
  const ConsoleScreen& screen = Console();
  const int column = screen.cursorColumn - 1, row = screen.cursorRow - 1;
  const bool onScreen = column >= 0 && column < kConsoleColumns && row >= 0 && row < kConsoleRows;
  const bool on = PictureTextMode() && onScreen && CursorPhaseOn(now);
  if (win.cursorShown && (!on || column != win.cursorColumn || row != win.cursorRow)) {
    const int top = win.cursorRow * kCellHeight;
    TakeRows(top, top + kCellHeight - 1);
    win.cursorShown = false;
  }
  if (!on || win.cursorShown) return;
  uint32_t rgb[16];
  PicturePalette(rgb);
  const uint32_t colour = 0xFF000000u | rgb[screen.cells[row][column].attribute & 15];
  for (int r = kCursorFirstRow; r <= kCursorLastRow; ++r)
    std::fill_n(&win.pixels[size_t(row * kCellHeight + r) * kPictureWidth + column * kCellWidth], kCellWidth, colour);
  AddDamage(PictureRect{row * kCellHeight + kCursorFirstRow, row * kCellHeight + kCursorLastRow, column * kCellWidth,
                        column * kCellWidth + kCellWidth - 1});
  win.cursorShown = true;
  win.cursorColumn = column, win.cursorRow = row;
}

// ---------------------------------------------------------------------------
// [SECTION] Stretching onto the framebuffer
// ---------------------------------------------------------------------------
// The picture is stretched to the letterbox crisply by default ("sharp
// bilinear"): each picture pixel becomes a block of whole letterbox pixels
// in its own colour, and a letterbox pixel that straddles two picture
// pixels (only where the factor is not whole) blends them by how much of
// it each covers. Shrunk, or with --smooth, it is stretched as SDL's
// software renderer scales linearly, to the same pixels: each letterbox
// pixel samples the picture at its centre (16.16 fixed point). Either way
// a letterbox pixel blends two rows, then two columns, with 7-bit weights.
// Only the letterbox pixels a change reaches are blended again, and only
// their rectangles are pushed to the screen.

constexpr int kScaleBits = 7;                 // blend weights in 1/128
constexpr int kScaleOne = 1 << kScaleBits;
constexpr int kFixedBits = 16;                // sampling positions in 16.16 fixed point
constexpr uint64_t kLanes16 = 0x00FF00FF00FF00FFull;  // one channel a 16-bit lane
constexpr uint64_t kLanes32 = 0x0000FFFF0000FFFFull;  // two 16-bit lanes as 32-bit lanes
constexpr uint32_t kPairLanes = 0x00FF00FFu;  // two channels of a pixel, 16 bits apart

// The crisp steps of `source` picture pixels onto at least as many `target`
// letterbox pixels: letterbox pixel t covers picture span [t, t + 1) x
// source / target, which holds at most one picture pixel's edge.
void SharpScaleSteps(int source, int target, std::vector<ScaleStep>& steps) {
  steps.resize(size_t(target));
  for (int t = 0; t < target; ++t) {
    // In units of 1/target picture pixel: where the span starts and ends.
    const int64_t start = int64_t(t) * source, end = start + source;
    const int index = int(start / target);
    const int64_t edge = int64_t(index + 1) * target;  // the next picture pixel starts here
    const int share = end <= edge ? 0 : int(((end - edge) * kScaleOne + source / 2) / source);
    if (share == 0) steps[size_t(t)] = ScaleStep{uint16_t(index), uint16_t(index), 0};
    else if (share == kScaleOne) steps[size_t(t)] = ScaleStep{uint16_t(index + 1), uint16_t(index + 1), 0};
    else steps[size_t(t)] = ScaleStep{uint16_t(index), uint16_t(index + 1), uint8_t(share)};
  }
}

// The steps that sample `source` picture pixels onto `target` letterbox
// pixels: crisp unless smooth or shrinking.
void ScaleSteps(int source, int target, bool smooth, std::vector<ScaleStep>& steps) {
  if (!smooth && target >= source) {
    SharpScaleSteps(source, target, steps);
    return;
  }
  steps.resize(size_t(target));
  const int64_t step = (int64_t(source) << kFixedBits) / target;
  int64_t at = (step + 1) / 2 - (int64_t(1) << (kFixedBits - 1));  // the first centre, less half a pixel
  for (ScaleStep& s : steps) {
    const int index = int(at >> kFixedBits);
    const uint8_t share = uint8_t((at >> (kFixedBits - kScaleBits)) & (kScaleOne - 1));
    if (at < 0) s = ScaleStep{0, 0, 0};
    else if (index > source - 2) s = ScaleStep{uint16_t(source - 1), uint16_t(source - 1), 0};
    else s = ScaleStep{uint16_t(index), uint16_t(index + 1), share};
    at += step;
  }
}

// A pixel's four channels, one a 16-bit lane.
uint64_t Spread(uint32_t pixel) {
  uint64_t v = pixel;
  v = (v | (v << 16)) & kLanes32;
  return (v | (v << 8)) & kLanes16;
}

// Two spread rows' blend, weighted 1/128 each: channels to 128 x 255.
uint64_t BlendSpread(uint32_t top, uint32_t bottom, int share) {
  return Spread(top) * uint64_t(kScaleOne - share) + Spread(bottom) * uint64_t(share);
}

// The pixel between two row blends, weighted 1/128 each.
uint32_t BlendColumns(uint64_t left, uint64_t right, int share) {
  const uint64_t even = (left & kLanes32) * uint64_t(kScaleOne - share) + (right & kLanes32) * uint64_t(share);
  const uint64_t odd =
      ((left >> 16) & kLanes32) * uint64_t(kScaleOne - share) + ((right >> 16) & kLanes32) * uint64_t(share);
  constexpr uint64_t kByteLanes = 0x000000FF000000FFull;
  const uint64_t both = ((even >> 2 * kScaleBits) & kByteLanes) | (((odd >> 2 * kScaleBits) & kByteLanes) << 8);
  return uint32_t(both) | uint32_t(both >> 16);
}

// Rows blended only (the letterbox as wide as the picture): count pixels.
void BlendRows(const uint32_t* top, const uint32_t* bottom, int share, uint32_t* out, int count) {
  const uint32_t keep = uint32_t(kScaleOne - share), take = uint32_t(share);
  for (int x = 0; x < count; ++x) {
    const uint32_t low = ((top[x] & kPairLanes) * keep + (bottom[x] & kPairLanes) * take) >> kScaleBits;
    const uint32_t high = (((top[x] >> 8) & kPairLanes) * keep + ((bottom[x] >> 8) & kPairLanes) * take) >> kScaleBits;
    out[x] = (low & kPairLanes) | ((high & kPairLanes) << 8);
  }
}

// The letterbox pixels (framebuffer coordinates) that depend on the picture
// pixels; empty when a shrunk picture samples none of them.
SDL_Rect ReachOf(const PictureRect& rect) {
  const auto reach = [](const std::vector<ScaleStep>& steps, int first, int last, int& from, int& count) {
    const auto begin =
        std::partition_point(steps.begin(), steps.end(), [&](const ScaleStep& s) { return s.second < first; });
    const auto end = std::partition_point(begin, steps.end(), [&](const ScaleStep& s) { return s.first <= last; });
    from = int(begin - steps.begin()), count = int(end - begin);
  };
  SDL_Rect out{};
  reach(win.columnSteps, rect.left, rect.right, out.x, out.w);
  reach(win.rowSteps, rect.top, rect.bottom, out.y, out.h);
  out.x += win.canvasBoxX, out.y += win.canvasBoxY;
  return out;
}

// Blends the letterbox pixels of `out` (canvas coordinates) anew.
void Stretch(const SDL_Rect& out) {
  uint8_t* const base = win.canvas;
  const int pitch = win.canvasPitch;
  const int boxLeft = out.x - win.canvasBoxX;
  const ScaleStep* columns = &win.columnSteps[size_t(boxLeft)];
  const bool wideAsPicture = win.canvasBoxWidth == kPictureWidth;
  const int firstColumn = columns[0].first, lastColumn = columns[out.w - 1].second;
  for (int y = out.y; y < out.y + out.h; ++y) {
    const ScaleStep& row = win.rowSteps[size_t(y - win.canvasBoxY)];
    const uint32_t* top = &win.pixels[size_t(row.first) * kPictureWidth];
    const uint32_t* bottom = &win.pixels[size_t(row.second) * kPictureWidth];
    uint32_t* line = reinterpret_cast<uint32_t*>(base + size_t(y) * pitch) + out.x;
    if (wideAsPicture) {
      BlendRows(top + boxLeft, bottom + boxLeft, row.share, line, out.w);
      continue;
    }
    if (row.share == 0 && win.columnsCrisp) {  // inside a block: picture pixels as they are
      for (int x = 0; x < out.w; ++x) line[x] = top[columns[x].first];
      continue;
    }
    uint64_t* blended = win.blendedRow.data();
    for (int c = firstColumn; c <= lastColumn; ++c) blended[c] = BlendSpread(top[c], bottom[c], row.share);
    for (int x = 0; x < out.w; ++x)
      line[x] = BlendColumns(blended[columns[x].first], blended[columns[x].second], columns[x].share);
  }
}

// Lays the picture out on a new or resized canvas of width x height pixels
// (pitch bytes a row): black borders, the steps for its letterbox, and the
// whole picture to be stretched.
void LayOutCanvas(uint8_t* pixels, int pitch, int width, int height) {
  win.canvas = pixels, win.canvasPitch = pitch;
  win.canvasWidth = width, win.canvasHeight = height;
  const SDL_Rect box = Letterbox(width, height);
  win.canvasBoxX = box.x, win.canvasBoxY = box.y, win.canvasBoxWidth = box.w, win.canvasBoxHeight = box.h;
  ScaleSteps(kPictureWidth, box.w, platformOptions.smooth, win.columnSteps);
  ScaleSteps(kPictureHeight, box.h, platformOptions.smooth, win.rowSteps);
  win.columnsCrisp =
      std::all_of(win.columnSteps.begin(), win.columnSteps.end(), [](const ScaleStep& c) { return c.share == 0; });
  for (int y = 0; y < height; ++y) std::fill_n(reinterpret_cast<uint32_t*>(pixels + size_t(y) * pitch), width, kBlack);
  win.damageCount = 0;
  AddDamage(PictureRect{0, kPictureHeight - 1, 0, kPictureWidth - 1});
  win.layoutStale = false;
}

SDL_Rect pushedRects[kDamageCapacity];  // the damage's letterbox rectangles in one present

// Stretches the damage onto the canvas; returns how many rectangles of it
// changed (in pushedRects).
int StretchDamage() {
  int count = 0;
  for (int i = 0; i < win.damageCount; ++i) {
    const SDL_Rect out = ReachOf(win.damage[i]);
    if (out.w <= 0 || out.h <= 0) continue;
    Stretch(out);
    pushedRects[count++] = out;
  }
  win.damageCount = 0;
  return count;
}

// Stretches the damage onto the framebuffer and pushes what changed (the
// whole window for a repaint). A framebuffer gone with a resize is laid
// out anew first.
void PresentSurface(bool repaint) {
  SDL_Surface* surface = SDL_GetWindowSurface(win.window);
  if (!surface) {
    win.layoutStale = true;  // none for now: the next frame tries again, with everything
    win.dirty = true;
    return;
  }
  if (win.layoutStale || surface != win.surface || surface->w != win.canvasWidth || surface->h != win.canvasHeight) {
    win.surface = surface;
    LayOutCanvas(static_cast<uint8_t*>(surface->pixels), surface->pitch, surface->w, surface->h);
    repaint = true;
  }
  const int count = StretchDamage();
  if (count == 0 && !repaint) return;
  const int result =
      repaint ? SDL_UpdateWindowSurface(win.window) : SDL_UpdateWindowSurfaceRects(win.window, pushedRects, count);
  if (result != 0) win.layoutStale = true;  // the window was resized meanwhile: all again
  win.presents++;
}

// Without a framebuffer to draw on: the canvas is a texture as large as the
// renderer's output, made anew when the window's size changes. False when
// it cannot be made.
bool LayOutTexture() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(win.renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  if (!win.layoutStale && win.texture && w == win.canvasWidth && h == win.canvasHeight) return true;
  if (win.texture) SDL_DestroyTexture(win.texture);
  win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (!win.texture) return false;
  win.canvasPixels.assign(size_t(w) * h, kBlack);
  LayOutCanvas(reinterpret_cast<uint8_t*>(win.canvasPixels.data()), w * 4, w, h);
  return true;
}

// Stretches the damage onto the canvas, puts the changed rectangles into the
// texture and presents it. The software renderer draws on the window's own
// framebuffer, which keeps what was presented: it copies only the changed
// rectangles, except for a repaint.
void PresentTexture(bool repaint) {
  const bool laidOut = win.layoutStale || !win.texture;
  if (!LayOutTexture()) {
    win.layoutStale = true, win.dirty = true;  // the next frame tries again
    return;
  }
  repaint = repaint || laidOut;
  const int count = StretchDamage();
  if (count == 0 && !repaint) return;
  for (int i = 0; i < count; ++i) {
    const SDL_Rect& r = pushedRects[i];
    SDL_UpdateTexture(win.texture, &r, &win.canvasPixels[size_t(r.y) * win.canvasWidth + r.x], win.canvasWidth * 4);
  }
  if (repaint || !win.framebufferKept) {
    SDL_RenderCopy(win.renderer, win.texture, nullptr, nullptr);
  } else {
    for (int i = 0; i < count; ++i) SDL_RenderCopy(win.renderer, win.texture, &pushedRects[i], &pushedRects[i]);
  }
  SDL_RenderPresent(win.renderer);
  win.presents++;
}

// Shows what the adapter shows now, when it differs from the window.
void ShowPicture(Clock::time_point now, bool repaint) {
  win.dirty = false;
  UpdateTitle();
  int first = 0, last = -1;
  if (PictureChangedRows(first, last)) {
    // Rows taken again cover the cursor: it is drawn anew over them.
    if (win.cursorShown && win.cursorRow * kCellHeight + kCursorLastRow >= first && win.cursorRow * kCellHeight <= last)
      win.cursorShown = false;
    TakeRows(first, last);
  }
  UpdateCursor(now);
  // Before the first picture nothing is put up: an exposure waits for it, a
  // frame at most, then is painted black. The first present paints the whole
  // window. Only a change of the picture takes up a frame.
  const bool changed = win.damageCount > 0;
  if (win.presents == 0 && !changed) {
    if (repaint && !win.exposureHeld) win.exposureHeld = true, win.exposedAt = now;
    if (!win.exposureHeld || now - win.exposedAt < kFrame) return;
  }
  win.exposureHeld = false;
  if (win.drawsOnSurface) PresentSurface(repaint);
  else PresentTexture(repaint);
  if (changed) win.lastPresent = now;
}

// Presents a marked change once its frame has come, and the cursor blink.
void FlushPicture(Clock::time_point now) {
  if (PictureTextMode() && CursorPhaseOn(now) != win.cursorShown) win.dirty = true;
  if (win.dirty && now - win.lastPresent >= kFrame) ShowPicture(now, false);
  else if (win.exposureHeld && now - win.exposedAt >= kFrame) ShowPicture(now, true);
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

// A window of another program shows the picture only: its keys and clicks
// belong to that program (or to the desktop).
bool InputEvent(uint32_t type) {
  return type == SDL_KEYDOWN || type == SDL_KEYUP || type == SDL_TEXTINPUT || type == SDL_MOUSEMOTION ||
         type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP;
}

// SIGTERM ends a display-only run as a closed window does.
volatile std::sig_atomic_t foreignEndAsked = 0;
void OnForeignEnd(int) { foreignEndAsked = 1; }

void HandleEvent(const SDL_Event& e) {
  if (win.foreign && InputEvent(e.type)) return;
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
          win.layoutStale = true;
          UpdateLetterbox();
          ShowPicture(Clock::now(), true);
          break;
        case SDL_WINDOWEVENT_EXPOSED: ShowPicture(Clock::now(), true); break;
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
  if (foreignEndAsked) win.quitRequested = true;
  if (!win.quitRequested) return;
  win.quitRequested = false;
  ExitProcess(0);
}

// The window's scale: --scale N where it fits the screen's usable area (else
// the largest that does, with a note), or about nine tenths of that area.
int PickScale() {
  SDL_Rect usable{};
  const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0;
  const int asked = platformOptions.scale;
  if (!known) return asked > 0 ? asked : 1;
  if (asked <= 0) return std::max(1, std::min(usable.w * 9 / 10 / 640, usable.h * 9 / 10 / 480));
  const int fits = std::max(1, std::min(usable.w / 640, usable.h / 480));
  if (asked <= fits || platformOptions.fullscreen) return asked;
  char note[160];
  std::snprintf(note, sizeof note, "--scale %d does not fit the screen's usable area of %dx%d: the window takes scale %d",
                asked, usable.w, usable.h, fits);
  ReportWarning(note);
  return fits;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Entry points
// ---------------------------------------------------------------------------

namespace {

// Starts SDL's video (and with it its events), and nothing else: the audio
// device opens at the first tone. Without a session bus, SDL's D-Bus
// client (screen saver, input methods) would launch one, forking a child
// before the window opens and leaving a bus behind: it is told there is
// none. The screen saver and the display's power saving stay the user's.
//
// SDL opens the X input method (dead keys, the Compose key) in the locale
// the environment names. It opens here in the C locale: its compose table
// is then the Latin-1 one, which holds the accented letters the code page
// has (a UTF-8 locale's composes some of them to letters it has not, such
// as a dead acute and c to c-acute, not c-cedilla) and loads in well under
// a millisecond, where a UTF-8 locale's table of some 6000 sequences takes
// 9 ms at every start. A key that types a character itself gives it in any
// locale, and a compose file of the user's own (XCOMPOSEFILE, ~/.XCompose)
// is read as ever.
bool StartVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C stays the platform's user break
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"); !bus || !*bus)
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  const char* named = std::getenv("LC_ALL");
  const bool hadLocale = named != nullptr;
  const std::string userLocale = hadLocale ? named : "";
  setenv("LC_ALL", "C", 1);
  const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (hadLocale) setenv("LC_ALL", userLocale.c_str(), 1);
  else unsetenv("LC_ALL");
  return started;
}

}  // namespace

bool WindowDisplayAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!(x11 && *x11) && !(wayland && *wayland)) return false;
  if (!StartVideo()) return false;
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

// The framebuffer holds 32-bit pixels with red, green and blue where the
// picture's ARGB has them: the stretch writes them as they are.
bool FramebufferFormatFits(uint32_t format) {
  return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
}

// --root or --window-id: the picture goes into that X window (the root
// window, or xscreensaver's), which SDL wraps; exposures are asked for on
// SDL's own connection so that an uncovered part is drawn again.
bool OpenForeignWindow(std::string& error) {
  uint64_t target = platformOptions.windowId;
  if (platformOptions.rootWindow) target = X11RootWindow(error);
  else if (!X11WindowExists(target, error)) target = 0;
  if (target == 0) return false;
  win.window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(uintptr_t(target)));
  if (!win.window) {
    error = std::string("cannot draw into the X window: ") + SDL_GetError();
    return false;
  }
  if (void* display = WindowX11Display(win.window)) X11WatchWindow(display, target);
  foreignEndAsked = 0;
  struct sigaction action {};
  action.sa_handler = OnForeignEnd;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  return true;
}

void WindowStop();

bool WindowStart(std::string& error) {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");  // the canvas is copied 1:1
  // A picture of 640x350 a second needs no GPU: stretched here onto the
  // window's own framebuffer it starts in a few milliseconds and keeps no
  // threads busy; where there is no such framebuffer (Wayland) or it has
  // another pixel format, SDL's renderer stretches it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!StartVideo()) {
    error = std::string("cannot open the window: ") + SDL_GetError();
    return false;
  }
  win = WindowState{};
  win.pixels.assign(size_t(kPictureWidth) * kPictureHeight, 0xFF000000u);
  win.freshRows.assign(size_t(kPictureWidth) * kPictureHeight, 0);
  win.blendedRow.assign(size_t(kPictureWidth), 0);
  win.foreign = platformOptions.rootWindow || platformOptions.windowId != 0;
  if (win.foreign) {
    if (!OpenForeignWindow(error)) return false;
  } else {
    const int scale = PickScale();
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (platformOptions.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    win.window = SDL_CreateWindow("Dayglobe", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                                  480 * scale, flags);
    if (win.window) SetWindowIcon(win.window);
  }
  if (win.window) {
    const SDL_Surface* surface = SDL_GetWindowSurface(win.window);
    win.drawsOnSurface = surface && FramebufferFormatFits(surface->format->format);
  }
  if (win.window && !win.drawsOnSurface) {
    win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
    win.framebufferKept = win.renderer != nullptr;
    if (!win.renderer) {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, nullptr);
      win.renderer = SDL_CreateRenderer(win.window, -1, 0);
    }
    if (win.renderer && !LayOutTexture() && win.texture) SDL_DestroyTexture(win.texture), win.texture = nullptr;
  }
  if (!win.drawsOnSurface && !win.texture) {
    error = std::string("cannot open the window: ") + SDL_GetError();
    WindowStop();
    return false;
  }
  if (!win.foreign) {
    SDL_SetWindowMinimumSize(win.window, 320, 240);
    SDL_StartTextInput();
  }
  UpdateLetterbox();
  plat.mouseInstalled = !win.foreign;
  return true;  // the first picture is shown once there is one to show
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
  win.texture = nullptr, win.renderer = nullptr, win.window = nullptr, win.surface = nullptr, win.canvas = nullptr;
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
    if (win.exposureHeld) next = std::min(next, win.exposedAt + kFrame);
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
