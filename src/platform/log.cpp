// Transcript (--log): console lines and texts drawn on the graphics screen,
// in UTF-8, and the rule for an output that cannot be written (log or standard output).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/backend.h"

void OutputFailed(std::string_view file, int error) {
  std::fprintf(stderr, "dayglobe: cannot write %.*s: %s\n", int(file.size()), file.data(), std::strerror(error));
  std::fflush(stderr);
  RunError(101);
}

namespace {

// A write to the log failed: the log is given up (so the report can still
// go elsewhere) and the program ends with error 101.
void LogFailed() {
  const int error = errno;
  std::fclose(plat.log);
  plat.log = nullptr;
  OutputFailed("the log file " + platformOptions.logPath, error);
}

}  // namespace

void HoldStandardDescriptors() {
  // /dev/null opened the other way round: reads from a closed input and
  // writes to a closed output or error stream still fail (EBADF).
  constexpr int kHoldFlags[] = {O_WRONLY, O_RDONLY, O_RDONLY};  // for descriptors 0, 1, 2
  for (int fd = 0; fd < int(std::size(kHoldFlags)); fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = open("/dev/null", kHoldFlags[fd] | O_CLOEXEC);
    if (held >= 0 && held != fd) {
      dup2(held, fd);
      close(held);
    }
  }
}

bool OpenLog(const std::string& path) {
  if (plat.log) std::fclose(plat.log);
  plat.log = nullptr;
  if (path.empty()) return true;
  plat.log = std::fopen(path.c_str(), "w");
  return plat.log != nullptr;
}

void CloseLog() {
  if (!plat.log) return;
  errno = 0;
  const bool failed = std::ferror(plat.log) || std::fclose(plat.log) != 0;
  plat.log = nullptr;
  if (failed) OutputFailed("the log file " + platformOptions.logPath, errno ? errno : EIO);
}

void LogConsoleLine(std::string_view text) {
  if (!plat.log) return;
  const std::string utf8 = Cp437TextToUtf8(text);
  if (std::fprintf(plat.log, "console: %s\n", utf8.c_str()) < 0 || std::fflush(plat.log) != 0) LogFailed();
}

// The string as the font draws it: every byte a glyph, none a control.
void LogGraphicsText(int x, int y, int colour, std::string_view text) {
  if (!plat.log) return;
  const std::string utf8 = Cp437TextToUtf8(text);
  if (std::fprintf(plat.log, "text %d %d %d \"%s\"\n", x, y, colour, utf8.c_str()) < 0 || std::fflush(plat.log) != 0)
    LogFailed();
}
