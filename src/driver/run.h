// The in-process program: one command line run from start to exit code.
#pragma once

// Runs the whole program for this command line and returns its exit code;
// fatal errors arrive here as exceptions and become the exit code.
int RunDayglobe(int argc, char** argv);
