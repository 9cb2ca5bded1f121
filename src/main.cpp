// Process entry: hands the command line to the program and returns its exit code.
#include "driver/run.h"

int main(int argc, char** argv) { return RunDayglobe(argc, argv); }
