// Program state: the single instance and its reset to zero.
#include "driver/state.h"

ProgramState g;

void ClearProgramState() { g = ProgramState{}; }
