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
  int number = 0;  // of the line read
  while (!AtEndOfFile(file) && ReadTextLine(file, line, kLineLength)) {
    ++number;
    if (line.size() < kShortestLine) continue;
    // A line that is no keyword serves as a comment; a single word that is
    // none is more likely a mistyped keyword.
    if (line.find(' ') == std::string::npos && !IsKeywordParameter(line))
      ReportIgnoredParameter(line, "in dgconfig.dat, line " + std::to_string(number) + ",");
    InterpretParameter(line);
  }
}

void ReadConfigurationFile() {
  DataFile file;
  if (!OpenTextFile(file, "dgconfig.dat")) return;
  InterpretConfigurationLines(file);
  CloseFile(file);
}
