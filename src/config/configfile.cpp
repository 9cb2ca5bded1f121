// Configuration file: each line of "dgconfig.dat" is one keyword parameter,
// applied at start-up after "map1" and before the command line.
#include "config/configfile.h"

#include <string>

#include "config/params.h"

namespace {

constexpr size_t kLineLength = 100;   // characters of a line that are read
constexpr size_t kShortestLine = 3;   // shorter lines are skipped

}  // namespace

void InterpretConfigurationLines(DataFile& file) {
  std::string line;
  while (!AtEndOfFile(file) && ReadTextLine(file, line, kLineLength)) {
    if (line.size() >= kShortestLine) InterpretParameter(line);
  }
}

void ReadConfigurationFile() {
  DataFile file;
  if (!OpenTextFile(file, "dgconfig.dat")) return;
  InterpretConfigurationLines(file);
  CloseFile(file);
}
