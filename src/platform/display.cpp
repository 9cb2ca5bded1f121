// What the frontends show: the picture and title hooks the layers above
// install, and the status line text.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/backend.h"

namespace {

struct DisplayHooks {
  PictureHooks picture{};                              // all null until the graphics device starts
  void (*title)(char* out, size_t capacity) = nullptr;  // null until the driver starts
};

DisplayHooks hooks;

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr const char* kPlainTitle = "Dayglobe";

}  // namespace

void InstallPictureHooks(const PictureHooks& picture) { hooks.picture = picture; }

void InstallTitleHook(void (*title)(char* out, size_t capacity)) { hooks.title = title; }

bool PictureTextMode() { return hooks.picture.textMode && hooks.picture.textMode(); }

void PicturePalette(uint32_t* rgb16) {
  if (hooks.picture.palette) hooks.picture.palette(rgb16);
  else std::fill_n(rgb16, 16, 0u);
}

bool PictureChangedRows(int& first, int& last) {
  if (hooks.picture.changedRows) return hooks.picture.changedRows(first, last);
  first = 0, last = kPictureHeight - 1;
  return true;
}

void PictureRows(int first, int last, uint32_t* out) {
  if (hooks.picture.renderRows) hooks.picture.renderRows(first, last, out);
  else std::fill_n(out, size_t(last - first + 1) * kPictureWidth, kOpaque);
}

void ProgramTitle(char* out, size_t capacity) {
  if (capacity == 0) return;
  if (hooks.title) hooks.title(out, capacity);
  else std::snprintf(out, capacity, "%s", kPlainTitle);
}

void SetStatusText(std::string_view text) {
  if (text == plat.statusText) return;
  plat.statusText.assign(text);
  FrontendPresent();
}

std::string_view StatusText() { return plat.statusText; }
