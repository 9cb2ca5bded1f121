// Process entry: hands the command line to the program and ends the process with its exit code.
#include "driver/run.h"
#include "platform/platform.h"

int main(int argc, char** argv) { EndProcess(RunDayglobe(argc, argv)); }
