// Clock: the PC clock as one instant broken down once (system UTC, local
// time, or the --at instant standing still or running on).
#include <ctime>

#include "platform/backend.h"
#include "platform/tz.h"

SteadyTime NextClockSecond() {
  using namespace std::chrono;
  const auto now = steady_clock::now();
  if (platformOptions.haveAt) return plat.startTime + floor<seconds>(now - plat.startTime) + seconds(1);
  const auto sinceEpoch = system_clock::now().time_since_epoch();
  return now + duration_cast<steady_clock::duration>(seconds(1) - (sinceEpoch - floor<seconds>(sinceEpoch)));
}

ClockReading ReadClock() {
  using namespace std::chrono;
  std::tm parts{};
  if (platformOptions.haveAt) {
    int64_t seconds = platformOptions.atUnixSeconds + plat.clockOffsetSeconds;
    if (RealTimeFrontend())
      seconds += duration_cast<std::chrono::seconds>(steady_clock::now() - plat.startTime).count();
    const std::time_t t = std::time_t(seconds);
    gmtime_r(&t, &parts);
  } else {
    std::time_t t = system_clock::to_time_t(system_clock::now());
    // The local time of the system's zone, as the program's own zones read it.
    if (platformOptions.localClock) t += TzSystemOffsetAt(t);
    gmtime_r(&t, &parts);
  }
  return ClockReading{uint16_t(parts.tm_year + 1900), uint16_t(parts.tm_mon + 1),
                      uint16_t(parts.tm_mday),        uint16_t(parts.tm_hour),
                      uint16_t(parts.tm_min),         uint16_t(parts.tm_sec)};
}
