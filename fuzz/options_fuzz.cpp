// Fuzz target: the command line split into platform options and keyword
// parameters, for any arguments (the input's bytes split at each 0 byte).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"dayglobe"};
  std::string arg;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg.push_back(char(data[i]));
    }
  }
  args.push_back(arg);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  PlatformOptions options;
  std::vector<std::string> parameters;
  bool wantHelp = false;
  std::string error;
  const bool ok = ParseCommandLine(int(args.size()), argv.data(), options, parameters, wantHelp, error);
  if (ok == !error.empty()) __builtin_trap();  // a refusal always says why, an acceptance never does
  if (ok && parameters.size() >= args.size()) __builtin_trap();
  if (ok && options.frames > 0 && !TimeLapseIsGif(options.snapshotPath) &&
      FrameFileName(options.snapshotPath, options.frames).empty())
    __builtin_trap();  // an accepted time-lapse names every frame
  return 0;
}
