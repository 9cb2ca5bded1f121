// Process entry: splits the command line, starts the frontend and runs the
// program; fatal errors arrive here as exceptions and become the exit code.
#include "driver/startup.h"

int main(int argc, char** argv) { return RunDayglobe(argc, argv); }
