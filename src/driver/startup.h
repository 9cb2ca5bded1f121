// Start-up and the end of the program: StartUp, ExitProgram, ExitHandler.
#pragma once

// Runs the whole program for this command line and returns its exit code.
int RunDayglobe(int argc, char** argv);
