// Text console: 80x25 cells with attributes and a cursor, written as a PC
// console writes (wrap at column 80, scroll at row 25), fixed-point reals,
// line input with echo and Backspace. Each finished line also goes to
// standard output (headless) and to the log, as UTF-8.
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/backend.h"

namespace {

constexpr size_t kMaxTypedLine = 255;  // characters a typed line can hold

void ScrollUp() {
  ConsoleScreen& s = plat.console;
  std::copy(&s.cells[1][0], &s.cells[0][0] + kConsoleRows * kConsoleColumns, &s.cells[0][0]);
  std::fill(&s.cells[kConsoleRows - 1][0], &s.cells[kConsoleRows - 1][0] + kConsoleColumns,
            ConsoleCell{' ', s.attribute});
}

void LineFeed() {
  FlushConsoleLine();
  if (++plat.console.cursorRow > kConsoleRows) {
    ScrollUp();
    plat.console.cursorRow = kConsoleRows;
  }
}

void PutCharacter(uint8_t c) {
  ConsoleScreen& s = plat.console;
  switch (c) {
    case 7: return;  // bell
    case 8:
      if (s.cursorColumn > 1) s.cursorColumn--;
      if (!plat.consoleLine.empty()) plat.consoleLine.pop_back();
      return;
    case 10: LineFeed(); return;
    case 13: s.cursorColumn = 1; return;
    default: break;
  }
  s.cells[s.cursorRow - 1][s.cursorColumn - 1] = ConsoleCell{c, s.attribute};
  plat.consoleLine.push_back(char(c));
  plat.consoleLineOpen = true;
  if (++s.cursorColumn > kConsoleColumns) {
    s.cursorColumn = 1;
    LineFeed();
  }
}

void WritePadded(std::string_view text, int width) {
  std::string field;
  if (width > 0 && size_t(width) > text.size()) field.assign(size_t(width) - text.size(), ' ');
  field += text;
  ConsoleWrite(field);
}

}  // namespace

const ConsoleScreen& Console() { return plat.console; }

void ConsoleSetAttribute(uint8_t attribute) { plat.console.attribute = attribute; }

void ConsoleClear() {
  if (plat.consoleLineOpen) FlushConsoleLine();
  ConsoleScreen& s = plat.console;
  std::fill(&s.cells[0][0], &s.cells[0][0] + kConsoleRows * kConsoleColumns, ConsoleCell{' ', s.attribute});
  s.cursorColumn = 1;
  s.cursorRow = 1;
  VideoChanged();
}

void ConsoleGotoXY(int column, int row) {
  if (column < 1 || column > kConsoleColumns || row < 1 || row > kConsoleRows) return;
  if (plat.consoleLineOpen) FlushConsoleLine();
  plat.console.cursorColumn = column;
  plat.console.cursorRow = row;
}

// "\n" in a text ends the line as ConsoleEndLine does.
void ConsoleWrite(std::string_view text) {
  for (char c : text) {
    if (c == '\n') PutCharacter(13);
    PutCharacter(uint8_t(c));
  }
  VideoChanged();
}

void ConsoleWriteField(std::string_view text, int width) { WritePadded(text, width); }

void ConsoleWriteInt(long value, int width) { WritePadded(std::to_string(value), width); }

void ConsoleWriteReal(double value, int width, int decimals) {
  ConsoleWrite(FormatReal(value, width, decimals));
}

void ConsoleEndLine() {
  PutCharacter(13);
  PutCharacter(10);
  VideoChanged();
}

std::string FormatReal(double value, int width, int decimals) {
  char text[400];
  std::snprintf(text, sizeof text, "%*.*f", std::clamp(width, 0, 255), std::clamp(decimals, 0, 60),
                value);
  return text;
}

std::string ConsoleReadLine(size_t maxChars) {
  std::string line;
  for (;;) {
    AwaitKey(InputLook::Line);
    const uint8_t c = ReadKey();
    if (c == 0) {
      ReadKey();  // extended keys do not edit the line
    } else if (c == 13) {
      break;
    } else if (c == 8) {
      if (!line.empty()) {
        line.pop_back();
        ConsoleWrite("\b \b");
      }
    } else if (c >= 32 && line.size() < kMaxTypedLine) {
      line.push_back(char(c));
      ConsoleWrite(std::string_view(line).substr(line.size() - 1));
    }
  }
  ConsoleEndLine();
  if (line.size() > maxChars) line.resize(maxChars);
  return line;
}

void FlushConsoleLine() {
  const std::string line = std::move(plat.consoleLine);
  plat.consoleLine.clear();
  plat.consoleLineOpen = false;
  if (plat.active == Frontend::Headless && !plat.standardOutputFailed) {
    const std::string text = Cp437TextToUtf8(line);
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fputc('\n', stdout) == EOF ||
        std::fflush(stdout) != 0) {
      plat.standardOutputFailed = true;
      std::clearerr(stdout);
      LogConsoleLine(line);
      OutputFailed("standard output", errno ? errno : EIO);
    }
  }
  LogConsoleLine(line);
}
