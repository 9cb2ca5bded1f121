// Start-up sequence, orderly end and the abnormal-end report.
#include "driver/startup.h"

DriverState driver;

int RunDayglobe(int, char**) { return 0; }
