// The X display's services for the program: each call goes to the module
// dayglobe-x11.so (Xlib and XRandR), loaded at the first call, so a run that
// never asks maps neither library.
#include "platform/backend.h"

namespace {

constexpr const char* kModuleFile = "dayglobe-x11.so";
constexpr const char* kModuleEntry = "DayglobeX11Module";
constexpr const char* kLibraries = "libx11-6 and libxrandr2";

struct X11Loader {
  const X11Module* module = nullptr;  // loaded or linked in
  bool tried = false;                 // the load was tried (and failed when module is null)
  std::string failure;                // why it failed
};

X11Loader x11;

// The module, loaded at the first call; null with the reason in error.
const X11Module* Module(std::string& error) {
  if (!x11.tried) {
    x11.tried = true;
    std::string path, looked, failure;
    const auto entry = reinterpret_cast<const X11Module* (*)()>(OpenModule(kModuleFile, kModuleEntry, path, looked, failure));
    const X11Module* module = entry ? entry() : nullptr;
    if (module && module->version == kX11ModuleVersion) x11.module = module;
    else if (!failure.empty())
      x11.failure = "cannot load " + path + " (" + failure + "); it needs " + kLibraries;
    else if (!path.empty())
      x11.failure = path + " is not from this build of Dayglobe; reinstall it";
    else x11.failure = std::string("the X11 part of Dayglobe (") + kModuleFile + ") is not installed (looked in " + looked + ")";
  }
  if (!x11.module) error = x11.failure;
  return x11.module;
}

}  // namespace

void UseLinkedX11(const X11Module* module) {
  x11.module = module;
  x11.tried = true;
}

bool X11ScreenSize(bool largestOutput, int& width, int& height, std::string& error) {
  const X11Module* module = Module(error);
  return module && module->screenSize(largestOutput, width, height, error);
}

bool X11SetRootPicture(const uint32_t* pixels, int width, int height, std::string& error) {
  const X11Module* module = Module(error);
  return module && module->setRootPicture(pixels, width, height, error);
}

uint64_t X11RootWindow(std::string& error) {
  const X11Module* module = Module(error);
  return module ? module->rootWindow(error) : 0;
}

bool X11WindowExists(uint64_t window, std::string& error) {
  const X11Module* module = Module(error);
  return module && module->windowExists(window, error);
}

void X11WatchWindow(void* display, uint64_t window) {
  std::string error;
  if (const X11Module* module = Module(error)) module->watchWindow(display, window);
}
