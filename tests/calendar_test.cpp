// Calendar and clock: day numbers, date text, typed years, the clock reading.
#include "time/calendar.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

// Takes the fields year first, while DateTime is initialised second first. The casts are needed
// because braces refuse a narrowing int, and nothing is range-checked, so month 0 or 13 passes
// through unchanged.
DateTime Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return DateTime{static_cast<uint16_t>(second), static_cast<uint16_t>(minute),
                  static_cast<uint16_t>(hour),   static_cast<uint16_t>(day),
                  static_cast<uint16_t>(month),  static_cast<uint16_t>(year)};
}

// Exact equality works because whole and half days have exact binary values. The 1948 row counts 1
// + 3 * 365 = 1096 for 1 January, then 31 + 29 days to reach 1156.
TEST(Calendar, TellingDayNumbers) {
  struct Case { DateTime date; double dayNumber; } cases[] = {
      {Date(1945, 1, 1), 1.0},
      {Date(2000, 1, 1), 20089.0},
      {Date(1989, 2, 18, 12), 16120.5},
      {Date(2000, 2, 29), 20148.0},
      {Date(2000, 3, 1), 20149.0},
      {Date(1946, 1, 1), 366.0},
      {Date(1948, 3, 1), 1156.0},  // 1948 is a leap year
  };
  for (const Case& c : cases) EXPECT_EQ(DateToDayNumber(c.date), c.dayNumber) << c.dayNumber;
}

// The expected number grows by one per date, so a skipped or repeated day anywhere shows up.
// ASSERT stops at the first bad date, since the later ones would fail with it.
TEST(Calendar, EveryDateOf1945To2099ComesBackExactly) {
  double expected = 1.0;
  for (int year = 1945; year <= 2099; year++)
    for (int month = 1; month <= 12; month++)
      for (int day = 1; day <= DaysInMonth(month, year); day++) {
        DayNumber x = DateToDayNumber(Date(year, month, day));
        ASSERT_EQ(x, expected) << year << "-" << month << "-" << day;
        // Noon lies half a day from either midnight, so rounding cannot move the date.
        DateTime back = DayNumberToDate(x + 0.5);
        ASSERT_EQ(back.year, year);
        ASSERT_EQ(back.month, month);
        ASSERT_EQ(back.day, day);
        ASSERT_EQ(back.hour, 12);
        expected += 1.0;
      }
}

// 20089.999999 is about 0.09 s before midnight, so it must round into the next day. The last two
// rows carry through every field into a new year and into a leap day.
TEST(Calendar, TimeRoundsToTheNearestSecondAndCarries) {
  struct Case { DayNumber x; const char* text; } cases[] = {
      {20089.0 + 59.6 / 86400.0, "00/01/01 00:01:00"},   // 59.6 s carries into the minute
      {20089.0 + 59.4 / 86400.0, "00/01/01 00:00:59"},
      {20089.999999, "00/01/02 00:00:00"},               // and on into the day
      {20089.0 + 1.5 / 86400.0, "00/01/01 00:00:02"},    // halves to even
      {20089.0 + 2.5 / 86400.0, "00/01/01 00:00:02"},
      {DateToDayNumber(Date(1999, 12, 31, 23, 59, 59)) + 0.6 / 86400.0, "00/01/01 00:00:00"},
      {DateToDayNumber(Date(2000, 2, 28, 23, 59, 59)) + 0.7 / 86400.0, "00/02/29 00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.x), c.text) << c.text;
}

TEST(Calendar, EveryWholeSecondComesBackExactly) {
  // Each second of one day in each decade, the way the legend and the place
  // times compute them: a day number plus an offset of whole minutes.
  for (int year = 1945; year <= 2099; year += 11) {
    const DayNumber midnight = DateToDayNumber(Date(year, 6, 1));
    for (int s = 0; s < 86400; s++) {
      const DateTime typed = Date(year, 6, 1, s / 3600, s / 60 % 60, s % 60);
      DateTime back = DayNumberToDate(DateToDayNumber(typed));
      ASSERT_EQ(back.hour * 3600 + back.minute * 60 + back.second, s) << year << " " << s;
      ASSERT_EQ(back.day, 1);
      // The shift puts times before 05:00 on the previous day, so only the time of day is
      // compared. For s = 0 the clock reads 19:00:00, or 68400; adding 18000 gives 86400, which
      // the remainder turns back into 0.
      back = DayNumberToDate(midnight + s / 86400.0 - 5.0 / 24);  // five hours west
      ASSERT_EQ((back.hour * 3600 + back.minute * 60 + back.second + 5 * 3600) % 86400, s);
    }
  }
  // Three minutes is 1/480 of a day, which has no exact binary form; cutting off the fraction
  // instead of rounding could give 00:02:59.
  DateTime dt = DayNumberToDate(DateToDayNumber(Date(1989, 2, 18, 0, 3, 0)));
  EXPECT_EQ(dt.minute, 3);
  EXPECT_EQ(dt.second, 0);
}

TEST(Calendar, FormatDateTime) {
  EXPECT_EQ(FormatDateTime(20089.5), "00/01/01 12:00:00");
  EXPECT_EQ(FormatDateTime(1.0), "45/01/01 00:00:00");
  EXPECT_EQ(FormatDateTime(366.0), "46/01/01 00:00:00");
  EXPECT_EQ(FormatDateTime(DateToDayNumber(Date(2099, 12, 31, 23, 59, 30))), "99/12/31 23:59:30");
}

// Two-digit years turn at 45, the first year of the day count. 123 and 175 follow their last two
// digits through the same turn, and four-digit years stay as typed.
TEST(Calendar, TypedYears) {
  struct Case { int typed, year; } cases[] = {
      {89, 1989}, {44, 2044}, {45, 1945}, {1989, 1989}, {123, 2023}, {175, 1975}, {0, 2000}, {1900, 1900},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandTypedYear(c.typed), c.year) << c.typed;
}

TEST(Calendar, DaysInMonth) {
  EXPECT_EQ(DaysInMonth(2, 1989), 28);
  EXPECT_EQ(DaysInMonth(2, 2000), 29);
  EXPECT_EQ(DaysInMonth(4, 1989), 30);
  EXPECT_EQ(DaysInMonth(12, 1989), 31);
  EXPECT_EQ(DaysInMonth(0, 1989), 0);
  EXPECT_EQ(DaysInMonth(13, 1989), 0);
}

TEST(Calendar, MonthOutsideTheTablesAddsNoDays) {
  // Month 0 (a malformed zone date group) stays within the tables.
  EXPECT_EQ(DateToDayNumber(Date(2007, 0, 0)), DateToDayNumber(Date(2007, 1, 1)) - 1.0);
  // Month 13 does not roll over into the next year; it counts as January of the same year.
  EXPECT_EQ(DateToDayNumber(Date(1989, 13, 1)), DateToDayNumber(Date(1989, 1, 1)));
}

TEST(Calendar, ClockDayNumberIsOneReading) {
  // The clock reading is one instant; its day number agrees with its fields.
  DayNumber x = ClockDayNumber();
  ClockReading r = ReadClock();
  DayNumber y = DateToDayNumber(Date(r.year, r.month, r.day, r.hour, r.minute, r.second));
  // The two calls read the clock separately and the fields hold whole seconds, so a tick between
  // them is allowed for. Comparing day numbers keeps this valid across midnight.
  EXPECT_NEAR(x, y, 2.0 / 86400.0);
}

}  // namespace
