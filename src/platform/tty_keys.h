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

// What the terminal answered to the questions asked at the start.
struct TtyReplies {
  bool attributes = false;              // the device-attributes reply came (asked last: all others are in)
  bool sixel = false;                   // ... and it lists sixel graphics
  int sixelWidth = 0, sixelHeight = 0;  // the largest sixel image in pixels (XTSMGRAPHICS), 0 unknown
  bool palette256 = false;              // colour 255 of the palette has a value (OSC 4)
  bool directColour = false;            // a 24-bit colour is kept as set (DECRQSS of SGR)
};

// The questions for TtyReplies, in one write: the sixel geometry, colour
// 255, a 24-bit colour set and read back (then reset), the device
// attributes last.
constexpr char kTerminalQueries[] =
    "\x1b[?2;1;0S\x1b]4;255;?\x07\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m\x1b[c";

// Takes one whole sequence (as ParseTerminalInput delimits it) as a reply to
// kTerminalQueries into replies; false when it is not one.
bool ParseTerminalReply(const uint8_t* bytes, size_t length, TtyReplies& replies);

// Parses the first event of count bytes. Returns how many bytes it took, or
// 0 when they are the start of a sequence still to come; atEnd says no more
// bytes came within the Escape timeout, so a lone Escape (or an unfinished
// sequence) is taken as the Escape key. Strings (OSC, DCS and APC, such as
// replies to questions) are taken whole and mean nothing.
size_t ParseTerminalInput(const uint8_t* bytes, size_t count, bool atEnd, TtyEvent& event);
