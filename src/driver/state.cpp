// Program state: the single instance and its reset to zero.
#include "driver/state.h"

#include <new>

ProgramState g;

// Rebuilt in place: assigning a fresh record would build the whole of it
// (some 100 KB with the zone table) on the stack first.
void ClearProgramState() {
  g.~ProgramState();
  new (&g) ProgramState{};
}
