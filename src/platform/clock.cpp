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

namespace {

// The instant that a reading of the local clock names (a reading inside a
// skipped hour counts as the same time after the switch).
std::time_t LocalReadingInstant(int64_t readingSeconds) {
  const std::time_t reading = std::time_t(readingSeconds);
  std::tm parts{};
  gmtime_r(&reading, &parts);
  parts.tm_isdst = -1;
  return std::mktime(&parts);
}

}  // namespace

int64_t ClockStartInstant() {
  return platformOptions.localClock ? int64_t(LocalReadingInstant(platformOptions.atUnixSeconds))
                                    : platformOptions.atUnixSeconds;
}

void SetClockInstant(int64_t universalSeconds) { plat.clockOffsetSeconds = universalSeconds - ClockStartInstant(); }

ClockReading ReadClock() {
  using namespace std::chrono;
  std::tm parts{};
  if (platformOptions.haveAt) {
    // --at is a reading of the PC clock; from it the clock runs on (and a
    // time-lapse steps) in real time, so a local clock reads every instant
    // as the system's zone has it, across a daylight switch too.
    int64_t elapsed = plat.clockOffsetSeconds;
    if (RealTimeFrontend()) elapsed += duration_cast<seconds>(steady_clock::now() - plat.startTime).count();
    if (platformOptions.localClock) {
      const std::time_t t = LocalReadingInstant(platformOptions.atUnixSeconds) + std::time_t(elapsed);
      localtime_r(&t, &parts);
    } else {
      const std::time_t t = std::time_t(platformOptions.atUnixSeconds + elapsed);
      gmtime_r(&t, &parts);
    }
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
