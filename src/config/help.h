// Help screen: the one-page summary of keyword parameters and keys on the
// text console, with the start-up beep and wait.
#pragma once

constexpr int kHelpLineCount = 23;  // lines of the help screen

// The help text, line by line; line 3 is followed by coprocessorEndings.
extern const char* const helpLines[kHelpLineCount];
// Ending of line 3 for coprocessor indication 0..3.
extern const char* const coprocessorEndings[4];

// Writes the help screen; atStart adds the beep, the prompt on row 25 and
// the wait for a fresh key.
void ShowHelpScreen(bool atStart);
