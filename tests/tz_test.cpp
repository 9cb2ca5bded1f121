// Tz database service: zone files and POSIX rules read by our own reader,
// checked against glibc's reading of the same rules and against zdump.
#include "platform/tz.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr TzSeconds kDay = 86400;
constexpr TzSeconds k1945 = -788918400;   // 1945-01-01 00:00:00 UT
constexpr TzSeconds k1971 = 31536000;     // 1971-01-01 00:00:00 UT
constexpr TzSeconds k2100 = 4102444800;   // 2100-01-01 00:00:00 UT

TzSeconds Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return static_cast<TzSeconds>(timegm(&tm));
}

std::string LocalText(TzSeconds t, int32_t offset) {
  const std::time_t local = static_cast<std::time_t>(t + offset);
  std::tm tm{};
  gmtime_r(&local, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

// Sets TZ for glibc; restores the caller's TZ when it goes.
class TzEnvironment {
 public:
  TzEnvironment() {
    const char* tz = std::getenv("TZ");
    had_ = tz != nullptr;
    if (had_) saved_ = tz;
  }
  ~TzEnvironment() {
    if (had_) setenv("TZ", saved_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  void Use(const std::string& name) {
    setenv("TZ", name.c_str(), 1);
    tzset();
  }

 private:
  bool had_ = false;
  std::string saved_;
};

// Every period of h from `from` to `to`, both of its ends and samples `step`
// apart, against glibc's localtime_r under TZ=name. Returns the first
// disagreement, or empty.
std::string DifferenceFromLibc(const std::string& name, TzHandle h, TzSeconds from, TzSeconds to, TzSeconds step) {
  TzEnvironment env;
  env.Use(name);
  auto check = [&](TzSeconds t, const TzPeriod& p) -> std::string {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    std::string abbreviation = tm.tm_zone;
    if (abbreviation.size() > kTzAbbreviationSize - 1) abbreviation.resize(kTzAbbreviationSize - 1);
    if (tm.tm_gmtoff == p.offset && abbreviation == p.abbreviation && (tm.tm_isdst > 0) == p.daylight) return "";
    std::ostringstream out;
    out << name << " at " << LocalText(t, 0) << " UT: ours " << p.offset << " " << p.abbreviation << " dst "
        << p.daylight << ", libc " << tm.tm_gmtoff << " " << abbreviation << " dst " << tm.tm_isdst;
    return out.str();
  };
  for (TzSeconds t = from; t < to;) {
    const TzPeriod p = TzPeriodAt(h, t);
    if (!(p.start <= t && t < p.end)) return name + ": a period that does not hold its instant";
    const TzSeconds last = p.end == kTzEnd ? to : std::min(p.end, to) - 1;
    for (TzSeconds s : {t, last}) {
      if (std::string d = check(s, p); !d.empty()) return d;
    }
    for (TzSeconds s = t + step; s < last; s += step) {
      if (std::string d = check(s, TzPeriodAt(h, s)); !d.empty()) return d;
    }
    if (p.end >= to) break;
    t = p.end;
  }
  return "";
}

std::vector<std::string> ZoneTableLocations() {
  std::vector<std::string> names;
  std::ifstream in("/usr/share/zoneinfo/zone1970.tab");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string codes, coordinates, name;
    fields >> codes >> coordinates >> name;
    names.push_back(name);
  }
  return names;
}

// ---------------------------------------------------------------------------
// Zone files and rules against an independent reading
// ---------------------------------------------------------------------------

// Every transition from 1945 to 2099 of every location of the zone table
// (dates after 2037 come from the files' footer rules), and samples between.
TEST(TzDatabase, EveryLocationAgreesWithLibcFrom1945To2099) {
  const std::vector<std::string> names = ZoneTableLocations();
  ASSERT_GT(names.size(), 300u);
  for (const std::string& name : names) {
    const TzHandle h = TzOpen(name);
    ASSERT_NE(h, 0) << name;
    const std::string difference = DifferenceFromLibc(name, h, k1945, k2100, 41 * kDay + 3599);
    EXPECT_EQ(difference, "");
  }
}

// POSIX rules given as TZ (no zone file): negative and late rule times, a
// the three kinds of date. (glibc applies such rules from 1971 on only.)
TEST(TzDatabase, PosixRulesAgreeWithLibc) {
  const char* rules[] = {
      "EST5EDT4,M3.2.0/2,M11.1.0/2", "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", "IST-2IDT,M3.4.4/26,M10.5.0",
      "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", "AAA-1BBB,J60/1,300/3",
      "CET-1CEST,M3.5.0,M10.5.0/3",
  };
  for (const char* rule : rules) {
    const TzHandle h = TzOpen(rule);
    ASSERT_NE(h, 0) << rule;
    EXPECT_EQ(DifferenceFromLibc(rule, h, k1971, k2100, 13 * kDay + 3599), "");
  }
  // Daylight time all year, as zone files write it: no gap at the new year
  // (where glibc, looking at one year's changes only, shows EST for hours).
  const TzHandle always = TzOpen("EST5EDT,0/0,J365/25");
  for (TzSeconds t : {k1945, Utc(1999, 12, 31, 23), Utc(2000, 1, 1, 5), Utc(2050, 7, 1), k2100}) {
    EXPECT_STREQ(TzPeriodAt(always, t).abbreviation, "EDT") << LocalText(t, 0);
  }
}

// Named cases with their expected local times as zdump prints them.
TEST(TzDatabase, KnownChangesAsZdumpShowsThem) {
  struct Case {
    const char* location;
    TzSeconds at;       // universal time
    const char* local;  // local time
    const char* abbreviation;
  } cases[] = {
      // A change of standard offset: Moscow to +4 in 2011, back to +3 in 2014.
      {"Europe/Moscow", Utc(2011, 3, 26, 22, 59, 59), "2011-03-27 01:59:59", "MSK"},
      {"Europe/Moscow", Utc(2011, 3, 26, 23), "2011-03-27 03:00:00", "MSK"},
      {"Europe/Moscow", Utc(2014, 10, 25, 21, 59, 59), "2014-10-26 01:59:59", "MSK"},
      {"Europe/Moscow", Utc(2014, 10, 25, 22), "2014-10-26 01:00:00", "MSK"},
      // Southern hemisphere: summer across the new year, and after 2037.
      {"Australia/Sydney", Utc(1989, 3, 18, 15, 59, 59), "1989-03-19 02:59:59", "AEDT"},
      {"Australia/Sydney", Utc(1989, 3, 18, 16), "1989-03-19 02:00:00", "AEST"},
      {"America/Santiago", Utc(2099, 4, 5, 2, 59, 59), "2099-04-04 23:59:59", "-03"},
      {"America/Santiago", Utc(2099, 4, 5, 3), "2099-04-04 23:00:00", "-04"},
      // Half an hour and 45 minutes.
      {"Asia/Kolkata", Utc(1945, 10, 14, 17, 29, 59), "1945-10-14 23:59:59", "+0630"},
      {"Asia/Kolkata", Utc(1945, 10, 14, 17, 30), "1945-10-14 23:00:00", "IST"},
      {"Asia/Kathmandu", Utc(1985, 12, 31, 18, 29, 59), "1985-12-31 23:59:59", "+0530"},
      {"Asia/Kathmandu", Utc(1985, 12, 31, 18, 30), "1986-01-01 00:15:00", "+0545"},
      {"Pacific/Chatham", Utc(2099, 9, 26, 14), "2099-09-27 03:45:00", "+1345"},
      // Two daylight periods in one year: Morocco 2012 (Ramadan between), and
      // London's double summer time of 1947.
      {"Africa/Casablanca", Utc(2012, 7, 20, 1, 59, 59), "2012-07-20 02:59:59", "+01"},
      {"Africa/Casablanca", Utc(2012, 7, 20, 2), "2012-07-20 02:00:00", "+00"},
      {"Africa/Casablanca", Utc(2012, 8, 20, 2), "2012-08-20 03:00:00", "+01"},
      {"Africa/Casablanca", Utc(2012, 9, 30, 2), "2012-09-30 02:00:00", "+00"},
      {"Europe/London", Utc(1947, 4, 13, 1), "1947-04-13 03:00:00", "BDST"},
      {"Europe/London", Utc(1947, 8, 10, 1), "1947-08-10 02:00:00", "BST"},
  };
  for (const Case& c : cases) {
    const TzHandle h = TzOpen(c.location);
    ASSERT_NE(h, 0) << c.location;
    const TzPeriod p = TzPeriodAt(h, c.at);
    EXPECT_EQ(LocalText(c.at, p.offset), c.local) << c.location;
    EXPECT_STREQ(p.abbreviation, c.abbreviation) << c.location << " " << c.local;
  }
}

// ---------------------------------------------------------------------------
// Location names and the system's zone
// ---------------------------------------------------------------------------

TEST(TzDatabase, LocationNames) {
  struct Case { const char* name; const char* spelled; } cases[] = {
      {"America/New_York", "America/New_York"}, {"america/new_york", "America/New_York"},
      {"AMERICA/ARGENTINA/BUENOS_AIRES", "America/Argentina/Buenos_Aires"}, {"UTC", "UTC"},
      {"Europe", ""}, {"Mars/Olympus_Mons", ""}, {"", ""}, {"/Europe/Berlin", ""}, {"Europe//Berlin", ""},
      {"Europe/Berlin/", ""}, {"../../../etc/passwd", ""}, {"zone.tab", ""}, {"leapseconds", ""},
      {"Europe/Berlin\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TzLocationName(c.name), c.spelled) << c.name;
}

// The local clock's zone is the system's zone, read once and then followed
// across its changes.
TEST(TzDatabase, SystemOffsetFollowsTheSystemZone) {
  TzEnvironment env;
  env.Use("Australia/Adelaide");
  EXPECT_EQ(TzSystemOffsetAt(Utc(2021, 4, 3, 16, 29, 59)), 37800);
  EXPECT_EQ(TzSystemOffsetAt(Utc(2021, 4, 3, 16, 30)), 34200);
  EXPECT_EQ(TzSystemOffsetAt(Utc(2060, 1, 1)), 37800);
}

// A location is found at its first use, in any letters. One whose file is no
// zone file gives no handle and is said once; one with no regular file is
// unknown, left to the caller to say.
TEST(TzDatabase, LocationsAreFoundAtTheirFirstUse) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("dg_tz_first_use_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string folder = dir.string();
  std::ofstream(folder + "/Bad_Zone") << "TZif2 but nothing after it\n";
  ASSERT_EQ(mkfifo((folder + "/Fifo_Zone").c_str(), 0600), 0);
  std::ofstream(folder + "/Big_Zone") << "TZif2";
  std::filesystem::resize_file(folder + "/Big_Zone", 2 << 20);
  const char* saved = std::getenv("TZDIR");
  const std::string old = saved ? saved : "";
  testing::internal::CaptureStderr();
  for (int i = 0; i < 2; ++i) {
    bool unknown = false;
    EXPECT_EQ(TzOpen("Nowhere/At_All", &unknown), 0);
    EXPECT_TRUE(unknown);
  }
  setenv("TZDIR", folder.c_str(), 1);
  EXPECT_EQ(TzOpen("Bad_Zone"), 0);
  EXPECT_EQ(TzOpen("Bad_Zone"), 0);
  EXPECT_EQ(TzOpen("Fifo_Zone"), 0);  // no zone file, and no wait for a writer
  EXPECT_EQ(TzOpen("Fifo_Zone"), 0);
  EXPECT_EQ(TzOpen("Big_Zone"), 0);
  saved ? setenv("TZDIR", old.c_str(), 1) : unsetenv("TZDIR");
  const std::string said = testing::internal::GetCapturedStderr();
  // An unknown name is the caller's to say; a file that cannot serve is
  // said once, with its path and what is wrong with it.
  EXPECT_EQ(said.find("Nowhere/At_All"), std::string::npos) << said;
  for (const std::string& why : {"Bad_Zone cannot be read (" + folder + "/Bad_Zone: it is no valid zone file)",
                                 "Fifo_Zone cannot be read (" + folder + "/Fifo_Zone: it is a named pipe, not a regular file)",
                                 "Big_Zone cannot be read (" + folder + "/Big_Zone: it is larger than 1 MB)"}) {
    EXPECT_NE(said.find(why), std::string::npos) << said;
    EXPECT_EQ(said.find(why), said.rfind(why)) << said;
  }
  // The same location twice, or in other letters, shares one set of rules.
  const TzHandle paris = TzOpen("Europe/Paris");
  EXPECT_NE(paris, 0);
  EXPECT_EQ(TzOpen("Europe/Paris"), paris);
  EXPECT_EQ(TzOpen("EUROPE/paris"), paris);
  std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------------------
// The zone-file reader on malformed input
// ---------------------------------------------------------------------------

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
void Put64(std::vector<uint8_t>& b, int64_t v) {
  Put32(b, static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
  Put32(b, static_cast<uint32_t>(v));
}

// A version 2 file: "AAA" (+1 h) until 1000, "BBB" (+2 h, daylight) until
// last (2000 unless given), "AAA" again, then the footer given.
std::vector<uint8_t> SmallZoneFile(const std::string& footer, TzSeconds last = 2000) {
  std::vector<uint8_t> b;
  const char names[] = "AAA\0BBB";
  for (int part = 0; part < 2; ++part) {
    const char magic[] = "TZif2";
    b.insert(b.end(), magic, magic + 5);
    b.insert(b.end(), 15, 0);
    for (uint32_t c : {0u, 0u, 0u, 2u, 2u, 8u}) Put32(b, c);
    for (int64_t t : {TzSeconds{1000}, last}) part == 0 ? Put32(b, static_cast<uint32_t>(t)) : Put64(b, t);
    b.push_back(1);
    b.push_back(0);
    Put32(b, 3600); b.push_back(0); b.push_back(0);
    Put32(b, 7200); b.push_back(1); b.push_back(4);
    b.insert(b.end(), names, names + 8);
  }
  b.push_back('\n');
  b.insert(b.end(), footer.begin(), footer.end());
  b.push_back('\n');
  return b;
}

TEST(TzFileReader, ReadsASmallFileAndItsFooter) {
  TzRules rules;
  const std::vector<uint8_t> file = SmallZoneFile("CCC-3");
  ASSERT_TRUE(ParseTzFile(file.data(), file.size(), rules));
  struct Case { TzSeconds t, start, end; int32_t offset; const char* name; } cases[] = {
      // Before the first transition: the first type.
      {0, kTzBeginning, 1000, 3600, "AAA"}, {1000, 1000, 2000, 7200, "BBB"},
      {1999, 1000, 2000, 7200, "BBB"},      {2000, 2000, kTzEnd, 10800, "CCC"},
  };
  for (const Case& c : cases) {
    const TzPeriod p = RulesPeriodAt(rules, c.t);
    EXPECT_EQ(p.start, c.start) << c.t;
    EXPECT_EQ(p.end, c.end) << c.t;
    EXPECT_EQ(p.offset, c.offset) << c.t;
    EXPECT_STREQ(p.abbreviation, c.name) << c.t;
  }
  // An empty footer: the last type goes on.
  const std::vector<uint8_t> plain = SmallZoneFile("");
  ASSERT_TRUE(ParseTzFile(plain.data(), plain.size(), rules));
  EXPECT_STREQ(RulesPeriodAt(rules, 1 << 30).abbreviation, "AAA");
}

// t lies in the period found for it, and so does every other instant of
// that period: its first and last second find the very same period, and the
// seconds just outside it find the periods beside it.
void ExpectOnePeriod(const TzRules& rules, TzSeconds t, const std::string& what) {
  const TzPeriod p = RulesPeriodAt(rules, t);
  EXPECT_TRUE(p.start <= t && t < p.end) << what << " at " << t << ": [" << p.start << ", " << p.end << ")";
  for (TzSeconds inside : {p.start, p.end - 1}) {
    if (p.start >= p.end) break;
    const TzPeriod q = RulesPeriodAt(rules, inside);
    EXPECT_TRUE(q.start == p.start && q.end == p.end && q.offset == p.offset) << what << " at " << inside;
  }
  if (p.start > kTzBeginning) {
    EXPECT_EQ(RulesPeriodAt(rules, p.start - 1).end, p.start) << what << " at " << t;
  }
  if (p.end < kTzEnd) {
    EXPECT_EQ(RulesPeriodAt(rules, p.end).start, p.end) << what << " at " << t;
  }
}

TEST(TzFileReader, EveryInstantFallsInExactlyOnePeriod) {
  // The last change at the end of time (the largest 64-bit second), or
  // just before it, or where a rule of the footer stops being followed.
  constexpr TzSeconds kHorizon = 3000000000000LL;
  struct Case { std::string footer; TzSeconds last; } cases[] = {
      {"CCC-3", kTzEnd},     {"", kTzEnd},         {"CCC-3", kTzEnd - 1},
      {"AAA-1BBB,M3.5.0,M10.5.0/3", kTzEnd},       {"AAA-1BBB,M3.5.0,M10.5.0/3", 2000},
      {"AAA-1BBB,J365/167,J1/-167", 2000},         {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", kHorizon},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = SmallZoneFile(c.footer, c.last);
    TzRules rules;
    const std::string what = "\"" + c.footer + "\" last " + std::to_string(c.last);
    ASSERT_TRUE(ParseTzFile(file.data(), file.size(), rules)) << what;
    for (TzSeconds t : {kTzBeginning, TzSeconds{999}, TzSeconds{1000}, -kHorizon - 1, -kHorizon, kHorizon,
                        kHorizon + 1, kTzEnd - 1})
      ExpectOnePeriod(rules, t, what);
    for (TzSeconds t : rules.transitions) ExpectOnePeriod(rules, t, what);
    // A change at the end of time never comes: what holds before it goes on.
    if (c.last == kTzEnd) {
      const TzPeriod p = RulesPeriodAt(rules, kTzEnd - 1);
      EXPECT_EQ(p.start, 1000) << what;
      EXPECT_STREQ(p.abbreviation, "BBB") << what;
    }
  }
  // A rule alone (TZ, or a zone file without changes), towards both
  // horizons and around a new year, where a year's changes can cross into
  // the next (daylight time of one hour a year, from Jan 1 00:00 to 26:00 on
  // day 365 of the year before).
  for (const char* rule : {"AAA-1BBB,J365/167,J1/-167", "EST5EDT,0/0,J365/26", "EST5EDT,M3.2.0,M11.1.0"}) {
    TzRules rules;
    ASSERT_TRUE(ParsePosixRule(rule, rules.footer)) << rule;
    rules.types.push_back(rules.footer.standard);
    for (TzSeconds t : {kTzBeginning, -kHorizon - 1, -kHorizon, TzSeconds{0}, Utc(2021, 1, 1, 3), Utc(2021, 1, 1, 5),
                        Utc(2020, 12, 31, 23), kHorizon, kHorizon + 1, kTzEnd - 1})
      ExpectOnePeriod(rules, t, rule);
  }
}

TEST(TzFileReader, RefusesMalformedFiles) {
  const std::vector<uint8_t> good = SmallZoneFile("CCC-3");
  // Where the 64-bit part's fields lie: header, transitions, their types, type records.
  const size_t header2 = 44 + 2 * 4 + 2 + 2 * 6 + 8;
  const size_t times2 = header2 + 44, typeIndex2 = times2 + 2 * 8, types2 = typeIndex2 + 2;
  struct Case { const char* what; size_t at; uint8_t value; } cases[] = {
      {"magic", 0, 'X'},
      {"second magic", header2 + 1, 'X'},
      {"type count 0", header2 + 39, 0},
      {"transitions out of order", times2 + 6, 0xff},
      {"transition type out of range", typeIndex2 + 1, 2},
      {"daylight flag neither 0 nor 1", types2 + 4, 2},
      {"abbreviation index out of range", types2 + 6 + 5, 8},
      {"abbreviation without its end", good.size() - 8, 'x'},
      {"footer without its newline", good.size() - 1, 'x'},
      {"footer that is no rule", good.size() - 3, ','},
  };
  TzRules rules;
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    bad[c.at] = c.value;
    EXPECT_FALSE(ParseTzFile(bad.data(), bad.size(), rules)) << c.what;
  }
  // Every cut short of the whole file.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(ParseTzFile(good.data(), n, rules)) << n;
}

TEST(TzFileReader, PosixRuleSyntax) {
  struct Case { const char* text; bool ok; } cases[] = {
      {"EST5EDT,M3.2.0,M11.1.0", true}, {"<+0545>-5:45", true},       {"CET-1CEST,M3.5.0,M10.5.0/3", true},
      {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", true}, {"EST5EDT", true}, {"AAA-1BBB,J60/1,300/167", true},
      {"", false},         {"EST", false},                {"E5", false},               {"<AB>5", false},
      {"<A+B", false},     {"EST25", false},              {"EST5EDT,M13.1.0,M11.1.0", false},
      {"EST5EDT,M3.6.0,M11.1.0", false},                 {"EST5EDT,M3.1.7,M11.1.0", false},
      {"EST5EDT,J0,J365", false},  {"EST5EDT,M3.2.0", false}, {"EST5EDT,M3.2.0,M11.1.0x", false},
      {"EST5EDT,M3.2.0/168,M11.1.0", false},             {"EST5:60", false},
  };
  TzPosixRule rule;
  for (const Case& c : cases) EXPECT_EQ(ParsePosixRule(c.text, rule), c.ok) << c.text;
}

}  // namespace
