// Terminal input: the bytes a terminal sends for keys and xterm SGR mouse
// reports, parsed into PC keyboard codes and mouse events.
#pragma once
#include <cstddef>
#include <cstdint>

enum class TtyEventKind : uint8_t {
  None,    // bytes taken that mean nothing here (an unknown sequence)
  Key,     // character and scan code for the keyboard buffer
  Break,   // Ctrl-C: the user break
  Suspend, // Ctrl-Z: give the terminal back and stop, as the shell's job control does
  Mouse,   // a mouse report
};

struct TtyEvent {
  TtyEventKind kind;  // what the bytes were
  uint8_t character;  // Key: the character, 0 for an extended key
  uint8_t scanCode;   // Key: the scan code (the second byte of an extended key)
  int button;         // Mouse: 1 left, 2 right, 4 middle, 0 none (motion or wheel)
  bool press;         // Mouse: a press (else a release or a motion)
  bool motion;        // Mouse: a motion report
  int column, row;    // Mouse: the terminal cell, from 1
};

// Parses the first event of count bytes. Returns how many bytes it took, or
// 0 when they are the start of a sequence still to come; atEnd says no more
// bytes came within the Escape timeout, so a lone Escape (or an unfinished
// sequence) is taken as the Escape key.
size_t ParseTerminalInput(const uint8_t* bytes, size_t count, bool atEnd, TtyEvent& event);
