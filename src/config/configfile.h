// Configuration file: the standing keyword parameters of "dgconfig.dat",
// one per line, applied at start-up.
#pragma once
#include "platform/platform.h"

// Reads "dgconfig.dat" if it can be opened and interprets its lines.
void ReadConfigurationFile();

// The line loop of ReadConfigurationFile over a file already open: each line
// (at most 100 characters read) cut to 80 goes to InterpretParameter unless
// it holds 2 characters or fewer.
void InterpretConfigurationLines(DataFile& file);
