// The window's X11 side: the display connection SDL keeps, for asking the
// X server about a window SDL did not make. Apart from sdl_window.cpp
// because Xlib's headers define names (None, Status) the window code uses.
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/sdl_window.h"

void* WindowX11Display(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}
