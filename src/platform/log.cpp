// Transcript (--log): console lines and texts drawn on the graphics screen.
#include "platform/backend.h"

bool OpenLog(const std::string& path) {
  CloseLog();
  if (path.empty()) return true;
  plat.log = std::fopen(path.c_str(), "w");
  return plat.log != nullptr;
}

void CloseLog() {
  if (plat.log) std::fclose(plat.log);
  plat.log = nullptr;
}

void LogConsoleLine(std::string_view text) {
  if (!plat.log) return;
  std::fprintf(plat.log, "console: %.*s\n", int(text.size()), text.data());
  std::fflush(plat.log);
}

void LogGraphicsText(int x, int y, int colour, std::string_view text) {
  if (!plat.log) return;
  std::fprintf(plat.log, "text %d %d %d \"%.*s\"\n", x, y, colour, int(text.size()), text.data());
  std::fflush(plat.log);
}
