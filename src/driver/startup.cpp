// Start-up sequence, orderly end and the abnormal-end report.
#include "driver/startup.h"

int RunDayglobe(int, char**) { return 0; }
