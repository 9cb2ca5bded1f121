// Main loop and keyboard commands: the pass loop, the key fetch, F, T, R, P, help and exit.
#pragma once

// Runs passes until the program ends through ExitProgram.
[[noreturn]] void MainLoop();

// Key fetch: reads keys into lastKey while it is 0 or a space.
void AcceptKey();

// The T command's set-time dialogue on the text screen.
void SetTimeDialogue();
