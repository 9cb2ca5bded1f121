// Time zones: ZONE definitions, offsets and names, lookup, and tz-database zones (TZONE).
#include "config/zones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "time/calendar.h"

namespace {

constexpr double kSecond = 1.0 / 86400.0;

DayNumber At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return DateToDayNumber(DateTime{static_cast<uint16_t>(second), static_cast<uint16_t>(minute),
                                  static_cast<uint16_t>(hour),   static_cast<uint16_t>(day),
                                  static_cast<uint16_t>(month),  static_cast<uint16_t>(year)});
}

class Zones : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearZones();
    zones.zoneTable[0].zoneKey = zones.zoneTable[0].standardName = zones.zoneTable[0].daylightName = "GMT";
    zones.pcZone = zones.displayZone = zones.zoneTable[0];
  }
  ZoneRecord& Zone(const char* key) { return zones.zoneTable[FindZone(key)]; }
};

TEST_F(Zones, FixedZoneWithoutDaylight) {
  DefineZone("ZONE CET CET 1");
  ASSERT_EQ(zones.zoneCount, 1);
  ZoneRecord& z = zones.zoneTable[1];
  EXPECT_EQ(z.zoneKey, "CET");
  EXPECT_EQ(z.standardOffset, 1.0);
  EXPECT_EQ(z.daylightOffset, 1.0);
  EXPECT_EQ(z.daylightStart, 0.0);
  EXPECT_EQ(z.daylightEnd, 0.0);
  for (DayNumber d : {1.0, At(1989, 7, 1), At(2099, 12, 31)}) {
    EXPECT_EQ(ZoneOffset(z, d), 1.0 / 24);
    EXPECT_EQ(ZoneName(z, d), "CET");
  }
}

TEST_F(Zones, KeyIsUpperCasedNamesKeptAsTypedAndCut) {
  DefineZone("zone est est -5");
  EXPECT_EQ(zones.zoneTable[1].zoneKey, "EST");
  EXPECT_EQ(zones.zoneTable[1].standardName, "est");
  EXPECT_EQ(zones.zoneTable[1].standardOffset, -5.0);
  DefineZone("ZONE longerkey Standard_Time x2 Daylight_Time 3");
  EXPECT_EQ(zones.zoneTable[2].zoneKey, "LONGERK");
  EXPECT_EQ(zones.zoneTable[2].standardName, "Standar");
  EXPECT_EQ(zones.zoneTable[2].standardOffset, 0.0);  // "x2" is no number
  EXPECT_EQ(zones.zoneTable[2].daylightName, "Dayligh");
  EXPECT_EQ(zones.zoneTable[2].daylightOffset, 3.0);
}

TEST_F(Zones, DaylightPeriodIncludesBothEnds) {
  DefineZone("ZONE EST EST -5 EDT -4 89/4/2/7 89/10/29/6");
  ZoneRecord& z = Zone("EST");
  DayNumber start = At(1989, 4, 2, 7), end = At(1989, 10, 29, 6);
  EXPECT_EQ(z.daylightStart, start);
  EXPECT_EQ(z.daylightEnd, end);
  struct Case { DayNumber d; double hours; const char* name; } cases[] = {
      {start - kSecond, -5, "EST"}, {start, -4, "EDT"}, {At(1989, 7, 1), -4, "EDT"},
      {end, -4, "EDT"},             {end + kSecond, -5, "EST"}, {At(1990, 7, 1), -5, "EST"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZoneOffset(z, c.d), c.hours / 24) << c.d;
    EXPECT_EQ(ZoneName(z, c.d), c.name) << c.d;
  }
}

TEST_F(Zones, DateGroups) {
  struct Case { const char* text; DayNumber start, end; } cases[] = {
      // A blank ends a group: 7:00 becomes the end group, year 7 (2007) and month 0.
      {"ZONE EST EST -5 EDT -4 89/4/2 7:00 89/10/29", At(1989, 4, 2), At(2007, 0, 0)},
      // Written with "/" throughout (the command line), each group takes six values.
      {"ZONE/EST/EST/-5/EDT/-4/89/4/2/7/0/0/89/10/29/6/0/0", At(1989, 4, 2, 7), At(1989, 10, 29, 6)},
      {"ZONE EST EST -5 EDT -4 1989/4/2/7:00:30 2044/10/29/6", At(1989, 4, 2, 7, 0, 30), At(2044, 10, 29, 6)},
      // No date groups at all.
      {"ZONE EST EST -5 EDT -4", At(2000, 0, 0), At(2000, 0, 0)},
  };
  for (const Case& c : cases) {
    DefineZone(c.text);
    EXPECT_EQ(zones.zoneCount, 1) << c.text;
    EXPECT_EQ(zones.zoneTable[1].daylightStart, c.start) << c.text;
    EXPECT_EQ(zones.zoneTable[1].daylightEnd, c.end) << c.text;
  }
}

TEST_F(Zones, PeriodAcrossTheNewYearNeverApplies) {
  DefineZone("ZONE AUS AEST 10 AEDT 11 89/10/28/16 89/3/18/16");
  ZoneRecord& z = Zone("AUS");
  for (DayNumber d : {At(1989, 1, 1), At(1989, 3, 1), At(1989, 6, 1), At(1989, 12, 1)})
    EXPECT_EQ(ZoneName(z, d), "AEST");
}

TEST_F(Zones, RedefinitionReplacesInPlace) {
  DefineZone("ZONE EST EST -5");
  DefineZone("ZONE CET CET 1");
  DefineZone("ZONE est EST -4.5");
  EXPECT_EQ(zones.zoneCount, 2);
  EXPECT_EQ(zones.zoneTable[1].standardOffset, -4.5);
}

// Every definition gets its own entry up to the last one (the 81st and the
// 401st included); a new key in a full table is refused, said once, and
// overwrites nothing, while known keys can still be redefined.
TEST_F(Zones, TableHoldsEveryDefinitionAndRefusesOneTooMany) {
  for (int i = 1; i <= kMaxZones; i++)
    DefineZone("ZONE Z" + std::to_string(i) + " N" + std::to_string(i) + " " + std::to_string(i % 24));
  ASSERT_EQ(zones.zoneCount, kMaxZones);
  for (int i : {80, 81, 256, 401, kMaxZones}) {
    const std::string key = "Z" + std::to_string(i);
    ASSERT_EQ(FindZone(key), i) << key;
    EXPECT_EQ(ZoneOffset(zones.zoneTable[i], 1.0), (i % 24) / 24.0) << key;
  }
  testing::internal::CaptureStderr();
  DefineZone("ZONE NEW NEW 3");
  DefineTzZone("TZONE NEW2 Europe/Berlin");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(zones.zoneCount, kMaxZones);
  EXPECT_EQ(FindZone("NEW"), 0);
  EXPECT_EQ(FindZone("NEW2"), 0);
  EXPECT_EQ(zones.zoneTable[kMaxZones].zoneKey, "Z" + std::to_string(kMaxZones));
  EXPECT_NE(said.find("zone table is full"), std::string::npos) << said;
  EXPECT_EQ(said.find("zone table is full"), said.rfind("zone table is full")) << said;
  DefineTzZone("TZONE Z81 Europe/Berlin");
  EXPECT_EQ(ZoneName(Zone("Z81"), At(2021, 7, 1)), "CEST");
}

TEST_F(Zones, FindZone) {
  DefineZone("ZONE EST EST -5");
  DefineZone("ZONE CET CET 1");
  zones.zoneTable[3] = zones.zoneTable[1];  // a duplicate key: the last one counts
  zones.zoneCount = 3;
  struct Case { const char* text; int index; } cases[] = {
      {"EST", 3}, {"CET", 2}, {"PCZONE EST", 3}, {"PCZONEEST", 3}, {"PCZONE", 0}, {" C E T ", 2},
      {"est", 0}, {"", 0}, {"XYZ", 0}, {"CETTTTTTT", 0}, {"PCZONECET EXTRA", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FindZone(c.text), c.index) << c.text;
}

// ---------------------------------------------------------------------------
// Zones that follow the tz database
// ---------------------------------------------------------------------------



struct TzCase {
  DayNumber d;  // universal time
  double hours;
  const char* name;
};

void ExpectTz(ZoneRecord& z, std::initializer_list<TzCase> cases) {
  for (const TzCase& c : cases) {
    EXPECT_EQ(ZoneOffset(z, c.d), c.hours / 24) << z.tzLocation << " " << FormatDateTime(c.d);
    EXPECT_EQ(ZoneName(z, c.d), c.name) << z.tzLocation << " " << FormatDateTime(c.d);
  }
}

TEST_F(Zones, TzZonesAcrossDaylightChanges) {
  DefineTzZone("TZONE NY America/New_York");
  DefineTzZone("TZONE BER Europe/Berlin");
  DefineTzZone("TZONE SYD Australia/Sydney");
  DefineTzZone("TZONE SAO America/Sao_Paulo");
  ASSERT_EQ(zones.zoneCount, 4);
  ExpectTz(Zone("NY"), {
      {At(2021, 3, 14, 6, 59, 59), -5, "EST"}, {At(2021, 3, 14, 7), -4, "EDT"},
      {At(2021, 11, 7, 5, 59, 59), -4, "EDT"}, {At(2021, 11, 7, 6), -5, "EST"},
      {At(1989, 4, 2, 6, 59, 59), -5, "EST"},  {At(1989, 4, 2, 7), -4, "EDT"},
  });
  ExpectTz(Zone("BER"), {
      {At(2021, 3, 28, 0, 59, 59), 1, "CET"}, {At(2021, 3, 28, 1), 2, "CEST"},
      {At(2021, 10, 31, 0, 59, 59), 2, "CEST"}, {At(2021, 10, 31, 1), 1, "CET"},
  });
  ExpectTz(Zone("SYD"), {
      {At(2021, 4, 3, 15, 59, 59), 11, "AEDT"}, {At(2021, 4, 3, 16), 10, "AEST"},
      {At(2021, 10, 2, 15, 59, 59), 10, "AEST"}, {At(2021, 10, 2, 16), 11, "AEDT"},
  });
  // Brazil kept daylight time until 2019.
  ExpectTz(Zone("SAO"), {
      {At(2018, 11, 4, 2, 59, 59), -3, "-03"}, {At(2018, 11, 4, 3), -2, "-02"},
      {At(2019, 2, 17, 1, 59, 59), -2, "-02"}, {At(2019, 2, 17, 2), -3, "-03"},
      {At(2020, 1, 1), -3, "-03"},
  });
}

TEST_F(Zones, TzRulesGoOnAfter2037) {
  DefineTzZone("TZONE NY America/New_York");
  DefineTzZone("TZONE SYD Australia/Sydney");
  DefineTzZone("TZONE BER Europe/Berlin");
  DefineTzZone("TZONE SAO America/Sao_Paulo");
  ExpectTz(Zone("NY"), {
      {At(2050, 3, 13, 6, 59, 59), -5, "EST"}, {At(2050, 3, 13, 7), -4, "EDT"},
      {At(2050, 11, 6, 5, 59, 59), -4, "EDT"}, {At(2050, 11, 6, 6), -5, "EST"},
  });
  ExpectTz(Zone("SYD"), {
      {At(2060, 4, 3, 15, 59, 59), 11, "AEDT"}, {At(2060, 4, 3, 16), 10, "AEST"},
      {At(2060, 10, 2, 15, 59, 59), 10, "AEST"}, {At(2060, 10, 2, 16), 11, "AEDT"},
  });
  ExpectTz(Zone("BER"), {
      {At(2099, 3, 29, 0, 59, 59), 1, "CET"}, {At(2099, 3, 29, 1), 2, "CEST"},
      {At(2099, 10, 25, 0, 59, 59), 2, "CEST"}, {At(2099, 10, 25, 1), 1, "CET"},
  });
  // A zone that gave up daylight time stays on standard time.
  ExpectTz(Zone("SAO"), {{At(2060, 1, 1), -3, "-03"}, {At(2060, 11, 15), -3, "-03"}});
}

TEST_F(Zones, TzHalfHourZones) {
  DefineTzZone("TZONE IST Asia/Kolkata");
  DefineTzZone("TZONE ADL Australia/Adelaide");
  ExpectTz(Zone("IST"), {{At(1989, 1, 1), 5.5, "IST"}, {At(2021, 7, 1), 5.5, "IST"}});
  ExpectTz(Zone("ADL"), {
      {At(2021, 4, 3, 16, 29, 59), 10.5, "ACDT"}, {At(2021, 4, 3, 16, 30), 9.5, "ACST"},
      {At(2021, 10, 2, 16, 29, 59), 9.5, "ACST"}, {At(2021, 10, 2, 16, 30), 10.5, "ACDT"},
  });
  ZoneRecord& ist = Zone("IST");
  EXPECT_EQ(ist.standardName, "IST");
  EXPECT_EQ(ist.daylightName, "IST");
  EXPECT_EQ(ist.standardOffset, 5.5);
  EXPECT_EQ(ist.daylightOffset, 5.5);
  EXPECT_EQ(ist.daylightStart, 0.0);
  EXPECT_EQ(ist.daylightEnd, 0.0);
}

TEST_F(Zones, TzRecordDescribesTheClockYear) {
  DefineTzZone("TZONE NY America/New_York");
  DefineTzZone("TZONE SYD Australia/Sydney");
  int year = ReadClock().year;
  ZoneRecord& ny = Zone("NY");
  EXPECT_EQ(ny.tzLocation, "America/New_York");
  EXPECT_EQ(ny.standardName, "EST");
  EXPECT_EQ(ny.daylightName, "EDT");
  EXPECT_EQ(ny.standardOffset, -5.0);
  EXPECT_EQ(ny.daylightOffset, -4.0);
  EXPECT_EQ(DayNumberToDate(ny.daylightStart).year, year);
  EXPECT_EQ(DayNumberToDate(ny.daylightEnd).year, year);
  // Its period is where the rules change: EDT from its first second.
  EXPECT_EQ(ZoneName(ny, ny.daylightStart), "EDT");
  EXPECT_EQ(ZoneName(ny, ny.daylightStart - kSecond), "EST");
  EXPECT_EQ(ZoneName(ny, ny.daylightEnd), "EST");
  // A southern summer begins in this year and ends in the next.
  ZoneRecord& syd = Zone("SYD");
  EXPECT_EQ(syd.standardName, "AEST");
  EXPECT_EQ(syd.daylightName, "AEDT");
  EXPECT_EQ(DayNumberToDate(syd.daylightStart).year, year);
  EXPECT_EQ(DayNumberToDate(syd.daylightEnd).year, year + 1);
  EXPECT_EQ(ZoneName(syd, syd.daylightStart), "AEDT");
  EXPECT_EQ(ZoneName(syd, syd.daylightEnd), "AEST");
}

// A definition touches no file: a location the tz database does not know is
// found at the zone's first look-up, said once naming the key (a place on it
// shows GMT), and reads universal time.
TEST_F(Zones, TzUnknownLocationIsFoundAtItsFirstLookUp) {
  DefineTzZone("TZONE");
  EXPECT_EQ(zones.zoneCount, 0);  // no key
  testing::internal::CaptureStderr();
  for (const char* text : {"TZONE MARS Mars/Olympus_Mons", "TZONE MARS2 Europe", "TZONE /Europe/Berlin",
                           "TZONE UP ../../etc/passwd"})
    DefineTzZone(text);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(zones.zoneCount, 4);
  testing::internal::CaptureStderr();
  for (const char* key : {"MARS", "MARS2", "EUROPE", "UP", "MARS"}) {
    ZoneRecord& z = Zone(key);
    EXPECT_EQ(z.zoneKey, key);
    EXPECT_EQ(z.standardName, "GMT") << key;
    EXPECT_EQ(ZoneOffset(z, At(2021, 7, 1)), 0.0) << key;
    EXPECT_EQ(ZoneName(z, At(2021, 7, 1)), "GMT") << key;
  }
  const std::string said = testing::internal::GetCapturedStderr();
  // "/Europe/Berlin" is key EUROPE.
  EXPECT_NE(said.find("TZONE MARS: \"Mars/Olympus_Mons\" is no zone of the tz database"), std::string::npos)
      << said;
  EXPECT_NE(said.find("TZONE MARS2: \"Europe\" is no zone"), std::string::npos) << said;
  EXPECT_NE(said.find("TZONE EUROPE: \"Berlin\" is no zone"), std::string::npos) << said;
  EXPECT_NE(said.find("TZONE UP: \"../../etc/passwd\" is no zone"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 4) << said;
}

TEST_F(Zones, TzKeyAndLocationSpelling) {
  // Key upper-cased and cut to 7; the location matched regardless of case.
  DefineTzZone("tzone newyorkcity america/new_york");
  ASSERT_EQ(zones.zoneCount, 1);
  EXPECT_EQ(zones.zoneTable[1].zoneKey, "NEWYORK");
  EXPECT_EQ(ZoneName(Zone("NEWYORK"), At(2021, 7, 1)), "EDT");
  EXPECT_EQ(ZoneOffset(Zone("NEWYORK"), At(2021, 1, 1)), -5.0 / 24);
  // Written with "/" throughout, as on the command line; a three-part location.
  DefineTzZone("TZONE/BA/America/Argentina/Buenos_Aires");
  EXPECT_EQ(ZoneOffset(Zone("BA"), At(2021, 7, 1)), -3.0 / 24);
  // The same key again replaces the entry.
  DefineTzZone("TZONE NEWYORK Europe/Berlin");
  EXPECT_EQ(zones.zoneCount, 2);
  EXPECT_EQ(ZoneName(zones.zoneTable[1], At(2021, 7, 1)), "CEST");
}

TEST_F(Zones, ZoneReplacesATzZone) {
  DefineTzZone("TZONE NY America/New_York");
  DefineZone("ZONE NY XST 3");
  EXPECT_EQ(zones.zoneCount, 1);
  EXPECT_EQ(zones.zoneTable[1].tzLocation, "");
  EXPECT_EQ(ZoneOffset(zones.zoneTable[1], At(2021, 7, 1)), 3.0 / 24);
  EXPECT_EQ(ZoneName(zones.zoneTable[1], At(2021, 7, 1)), "XST");
}

TEST_F(Zones, TzCopiesFollowTheRules) {
  // The PC zone is a whole-record copy; the copy follows the tz rules too.
  DefineTzZone("TZONE BER Europe/Berlin");
  zones.pcZone = Zone("BER");
  EXPECT_EQ(ZoneOffset(zones.pcZone, At(1995, 1, 1)), 1.0 / 24);
  EXPECT_EQ(ZoneOffset(zones.pcZone, At(1995, 7, 1)), 2.0 / 24);
}

// The system's zone: TZ names a location (optionally after ":" or a zoneinfo
// path) or is a POSIX rule; a TZ the database does not know is said once and
// the zone of /etc/localtime (else UTC) stands in.
TEST_F(Zones, TzSystemZoneFromTz) {
  const char* saved = std::getenv("TZ");
  std::string old = saved ? saved : "";
  struct Case { const char* tz; const char* key; } cases[] = {
      {"Asia/Kolkata", "LOCAL"}, {":Europe/Berlin", "LOCAL2"}, {"/usr/share/zoneinfo/Asia/Tokyo", "LOCAL3"},
      {"EST5EDT,M3.2.0,M11.1.0", "LOCAL4"}, {"Nowhere/Special", "LOCAL5"}, {"Nowhere/Else", "LOCAL6"},
  };
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    setenv("TZ", c.tz, 1);
    DefineTzZone(std::string("TZONE ") + c.key);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  unsetenv("TZ");
  DefineTzZone("TZONE SYSTEM");
  if (saved) setenv("TZ", old.c_str(), 1);
  EXPECT_EQ(zones.zoneCount, 7);
  EXPECT_EQ(Zone("LOCAL").tzLocation, "Asia/Kolkata");
  EXPECT_EQ(ZoneOffset(Zone("LOCAL"), At(2021, 1, 1)), 5.5 / 24);
  EXPECT_EQ(ZoneName(Zone("LOCAL2"), At(2021, 1, 1)), "CET");
  EXPECT_EQ(ZoneName(Zone("LOCAL3"), At(2021, 1, 1)), "JST");
  ExpectTz(Zone("LOCAL4"), {{At(2021, 3, 14, 6, 59, 59), -5, "EST"}, {At(2021, 3, 14, 7), -4, "EDT"}});
  // Unknown: the system's zone, as with no TZ at all; said only for the first.
  EXPECT_EQ(Zone("LOCAL5").tzLocation, Zone("SYSTEM").tzLocation);
  EXPECT_EQ(Zone("LOCAL6").tzLocation, Zone("SYSTEM").tzLocation);
  EXPECT_NE(said.find("TZ \"Nowhere/Special\" is no zone of the tz database"), std::string::npos) << said;
  EXPECT_EQ(said.find("Nowhere/Else"), std::string::npos) << said;
}

}  // namespace
