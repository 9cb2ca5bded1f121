// Pictures at any size: loads the vector module (cairo) when a picture at a
// size is first drawn, and hands it the display list and the text to measure.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/vec_module.h"

namespace {

constexpr const char* kModuleFile = "dayglobe-vector.so";
constexpr const char* kModuleEntry = "DayglobeVectorModule";
constexpr const char* kModuleLibraries = "cairo and FreeType (Debian: libcairo2, fonts-dejavu-core)";

const VectorModule* vectorModule = nullptr;  // loaded (or linked in) and started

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

const VectorModule* LoadVectorModule(std::string& error) {
  for (int which = 0; which < 3; ++which) {
    const std::string folder = ModuleFolder(which);
    if (folder.empty()) continue;
    const std::string path = folder + kModuleFile;
    if (access(path.c_str(), F_OK) != 0) continue;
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
    return module;
  }
  error = std::string("the picture drawing for --size (") + kModuleFile + ") is not installed";
  return nullptr;
}

}  // namespace

void UseLinkedVectorModule(const VectorModule* module) { vectorModule = module; }

bool VectorModuleLoad(std::string& error) {
  static bool started = false;
  if (!vectorModule) vectorModule = LoadVectorModule(error);
  if (!vectorModule) return false;
  if (!started && !vectorModule->start(error)) return false;
  started = true;
  return true;
}

VecTextMetrics VectorTextMetrics(std::string_view text, double size) { return vectorModule->measure(text, size); }

void VectorRender(const VecDrawing& drawing, uint32_t* pixels) { vectorModule->render(drawing, pixels); }
