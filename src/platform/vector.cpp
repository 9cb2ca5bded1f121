// Pictures at any size: loads the vector module (cairo) when pictures at a
// size are asked for, and hands it the display list and the text to measure.
// cairo, FreeType and their libraries take a few milliseconds to load: they
// load on a thread of their own while the program reads its data, and the
// first measure or painting waits for them.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>

#include "platform/backend.h"
#include "platform/vec_module.h"

namespace {

constexpr const char* kModuleFile = "dayglobe-vector.so";
constexpr const char* kModuleEntry = "DayglobeVectorModule";
constexpr const char* kModuleLibraries = "cairo and FreeType (Debian: libcairo2, fonts-dejavu-core)";

// The module's loading and the module once loaded.
struct VectorLoad {
  const VectorModule* linked = nullptr;  // the module's code linked into the program (tests)
  const VectorModule* module = nullptr;  // loaded (or linked in) and started; null until then
  std::string path;                      // the module file found, while it loads
  int loader = -1;                       // the side work that loads and starts it (-1: none running)
  std::string error;                     // why it did not load, once the loader has ended
};
VectorLoad& load = *new VectorLoad;  // never destroyed: the loader may outlive main's statics

// The folders a module may lie in: beside the program, the install's module folder.
std::string ModuleFolder(int which) {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string program = n > 0 ? std::string(path, size_t(n)) : std::string();
  const std::string folder = program.substr(0, program.rfind('/') + 1);
  if (which == 0) return folder;
  if (which == 1) return folder.ends_with("/bin/") ? folder + "../" + DG_MODULE_LIBDIR + "/" : std::string();
  return std::string(DG_INSTALL_MODULE_DIR) + "/";
}

// The module file beside the program or in the install's module folder;
// empty when there is none.
std::string FindVectorModule() {
  for (int which = 0; which < 3; ++which) {
    const std::string folder = ModuleFolder(which);
    if (folder.empty()) continue;
    const std::string path = folder + kModuleFile;
    if (access(path.c_str(), F_OK) == 0) return path;
  }
  return {};
}

// The module once its start (the font) has gone well, else null with a message.
const VectorModule* StartModule(const VectorModule* module, std::string& error) {
  return module->start(error) ? module : nullptr;
}

// Loads and starts the module at path; null with a message when it does not.
const VectorModule* LoadVectorModule(const std::string& path, std::string& error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    error = std::string("cannot load the picture drawing (") + dlerror() + "); it needs " + kModuleLibraries;
    return nullptr;
  }
  using Entry = const VectorModule* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(handle, kModuleEntry));
  const VectorModule* module = entry ? entry() : nullptr;
  if (!module || module->version != kVectorModuleVersion) {
    error = path + " is not from this build of Dayglobe; reinstall it";
    return nullptr;
  }
  return StartModule(module, error);
}

// The module, once its loading has ended. One that did not load ends the
// run as a bad start does: its message, exit 1 (nothing is written yet).
const VectorModule& ReadyModule() {
  SettleVectorModule();
  if (!load.module) {
    std::fprintf(stderr, "dayglobe: %s\n", load.error.c_str());
    PlatformStop();
    EndProcess(1);
  }
  return *load.module;
}

// Whether the pictures at a size are written as PNG files (a snapshot, a
// series of pictures, the background's), not as a GIF's frames.
bool PicturesArePng() {
  if (platformOptions.wallpaper) return true;
  return !platformOptions.snapshotPath.empty() && !TimeLapseIsGif(platformOptions.snapshotPath);
}

}  // namespace

void SettleVectorModule() {
  WaitSideWork(std::exchange(load.loader, -1));
}

void UseLinkedVectorModule(const VectorModule* module) { load.linked = module; }

bool VectorModuleLoad(std::string& error) {
  if (load.module || load.loader >= 0) return true;
  if (!load.linked) load.path = FindVectorModule();
  if (!load.linked && load.path.empty()) {
    error = std::string("the picture drawing for --size (") + kModuleFile + ") is not installed";
    return false;
  }
  load.loader = StartSideWork([] {
    load.module = load.linked ? StartModule(load.linked, load.error) : LoadVectorModule(load.path, load.error);
  });
  return true;
}

VecTextMetrics VectorTextMetrics(std::string_view text, double size) { return ReadyModule().measure(text, size); }

void VectorRender(const VecDrawing& drawing, uint32_t* pixels) {
  const VectorModule& module = ReadyModule();
  // Pictures that become PNG files are deflated band by band as they are
  // painted, on the painting threads, while the pixels are fresh in memory.
  if (!PicturesArePng()) {
    DropEarlyRgbPng();
    module.render(drawing, pixels, nullptr);
    return;
  }
  StartEarlyRgbPng(pixels, drawing.width, drawing.height);
  module.render(drawing, pixels, DeflateEarlyRgbBand);
}
