// The program run for one command line: options, frontend, start-up, main
// loop, and the one place where fatal errors end up.
#include "driver/run.h"

#include <cstdio>
#include <string>
#include <vector>

#include "driver/exit.h"
#include "driver/mainloop.h"
#include "driver/startup.h"
#include "platform/platform.h"

int RunDayglobe(int argc, char** argv) {
  std::vector<std::string> parameters;
  bool wantHelp = false;
  std::string error;
  platformOptions = PlatformOptions{};
  if (!ParseCommandLine(argc, argv, platformOptions, parameters, wantHelp, error)) {
    std::fprintf(stderr, "dayglobe: %s\n", error.c_str());
    return 1;
  }
  if (wantHelp) {
    PrintUsage();
    return 0;
  }
  if (platformOptions.wantVersion) {
    PrintVersion();
    return 0;
  }
  if (!PlatformStart(error)) {
    std::fprintf(stderr, "dayglobe: %s\n", error.c_str());
    return 1;
  }

  int code = 0;
  try {
    StartUp(parameters);
    MainLoop();
  } catch (const RunErrorException& e) {
    code = e.code;
    // The window closed: an orderly end like X's, so the picture shown is kept.
    if (code == 0 && driver.exitHandlerArmed) {
      try {
        WriteSnapshot();
      } catch (const RunErrorException& failed) {
        code = failed.code;
      }
    }
    if (driver.exitHandlerArmed) {
      // A failure while reporting must not hide the original code.
      try {
        ExitHandler(static_cast<int16_t>(code));
      } catch (const RunErrorException&) {
      }
    }
  }
  driver.exitHandlerArmed = false;
  if (code == 0) {
    // Ended without ExitProgram (the window closed): the output is completed here.
    try {
      FinishOutput();
    } catch (const RunErrorException& e) {
      code = e.code;
    }
  }
  PlatformStop();
  return code;
}
