// Program settings: the single instance.
#include "config/settings.h"

ProgramSettings settings;

void ClearSettings() { settings = ProgramSettings{}; }
