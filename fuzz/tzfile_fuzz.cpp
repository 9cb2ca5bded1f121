// Fuzz target: the zone-file reader and the POSIX rule reader on any bytes,
// then periods of what they accept, each of which must hold its instant.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/tz.h"

namespace {

void CheckPeriods(const TzRules& rules) {
  static const TzSeconds instants[] = {kTzBeginning, -4000000000000LL, -788918400, 0, 1000, 2147483647,
                                       4102444800,   3000000000001LL, kTzEnd - 1};
  for (TzSeconds t : instants) {
    const TzPeriod p = RulesPeriodAt(rules, t);
    if (!(p.start <= t && t < p.end)) std::abort();
  }
  for (TzSeconds t : rules.transitions) {
    const TzPeriod p = RulesPeriodAt(rules, t);
    if (!(p.start <= t && t < p.end)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TzRules rules;
  if (ParseTzFile(data, size, rules)) CheckPeriods(rules);
  TzPosixRule rule;
  if (ParsePosixRule(std::string_view(reinterpret_cast<const char*>(data), size), rule)) {
    rules = TzRules{};
    rules.types.push_back(rule.standard);
    rules.footer = rule;
    CheckPeriods(rules);
  }
  return 0;
}
