// Fuzz target: the zone-file reader and the POSIX rule reader on any bytes,
// then periods of what they accept: each instant falls in exactly one
// period (the one found for it holds it, its first and last second find the
// same period, and the seconds beside it find the periods beside it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/tz.h"

namespace {

bool SamePeriod(const TzPeriod& a, const TzPeriod& b) {
  return a.start == b.start && a.end == b.end && a.offset == b.offset && a.daylight == b.daylight &&
         std::strcmp(a.abbreviation, b.abbreviation) == 0;
}

void CheckInstant(const TzRules& rules, TzSeconds t) {
  const TzPeriod p = RulesPeriodAt(rules, t);
  if (!(p.start <= t && t < p.end)) std::abort();
  if (!SamePeriod(RulesPeriodAt(rules, p.start), p) || !SamePeriod(RulesPeriodAt(rules, p.end - 1), p)) std::abort();
  if (p.start > kTzBeginning && RulesPeriodAt(rules, p.start - 1).end != p.start) std::abort();
  if (p.end < kTzEnd && RulesPeriodAt(rules, p.end).start != p.end) std::abort();
}

void CheckPeriods(const TzRules& rules) {
  static const TzSeconds instants[] = {kTzBeginning, -3000000000001LL, -3000000000000LL, -788918400, 0, 1000,
                                       2147483647,   4102444800,       3000000000000LL,  3000000000001LL,
                                       kTzEnd - 1};
  for (TzSeconds t : instants) CheckInstant(rules, t);
  for (TzSeconds t : rules.transitions) {
    CheckInstant(rules, t);
    if (t > kTzBeginning) CheckInstant(rules, t - 1);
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
