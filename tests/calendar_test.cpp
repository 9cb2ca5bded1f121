// Calendar and clock: day numbers, date text, typed years, the clock reading.
#include "time/calendar.h"

#include <gtest/gtest.h>

namespace {

DateTime Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return DateTime{static_cast<uint16_t>(second), static_cast<uint16_t>(minute),
                  static_cast<uint16_t>(hour),   static_cast<uint16_t>(day),
                  static_cast<uint16_t>(month),  static_cast<uint16_t>(year)};
}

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

TEST(Calendar, EveryDateOf1945To2099ComesBackExactly) {
  double expected = 1.0;
  for (int year = 1945; year <= 2099; year++)
    for (int month = 1; month <= 12; month++)
      for (int day = 1; day <= DaysInMonth(month, year); day++) {
        DayNumber x = DateToDayNumber(Date(year, month, day));
        ASSERT_EQ(x, expected) << year << "-" << month << "-" << day;
        DateTime back = DayNumberToDate(x + 0.5);
        ASSERT_EQ(back.year, year);
        ASSERT_EQ(back.month, month);
        ASSERT_EQ(back.day, day);
        ASSERT_EQ(back.hour, 12);
        expected += 1.0;
      }
}

TEST(Calendar, TimeRoundsTowardsZeroAndClampsSeconds) {
  // 59.6 seconds after midnight: the seconds round to 60 and are clamped to 59.
  DateTime dt = DayNumberToDate(20089.0 + 59.6 / 86400.0);
  EXPECT_EQ(dt.hour, 0);
  EXPECT_EQ(dt.minute, 0);
  EXPECT_EQ(dt.second, 59);

  dt = DayNumberToDate(20089.999999);
  EXPECT_EQ(dt.day, 1);
  EXPECT_EQ(dt.month, 1);
  EXPECT_EQ(dt.year, 2000);
  EXPECT_EQ(dt.hour, 23);
  EXPECT_EQ(dt.minute, 59);
  EXPECT_EQ(dt.second, 59);

  // A full minute can come back as the previous minute with 59 seconds.
  dt = DayNumberToDate(DateToDayNumber(Date(1989, 2, 18, 0, 3, 0)));
  EXPECT_EQ(dt.hour, 0);
  EXPECT_EQ(dt.minute, 2);
  EXPECT_EQ(dt.second, 59);
}

TEST(Calendar, FormatDateTime) {
  EXPECT_EQ(FormatDateTime(20089.5), "00/01/01 12:00:00");
  EXPECT_EQ(FormatDateTime(1.0), "45/01/01 00:00:00");
  EXPECT_EQ(FormatDateTime(366.0), "46/01/01 00:00:00");
  EXPECT_EQ(FormatDateTime(DateToDayNumber(Date(2099, 12, 31, 23, 59, 30))), "99/12/31 23:59:30");
}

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
  EXPECT_EQ(DateToDayNumber(Date(1989, 13, 1)), DateToDayNumber(Date(1989, 1, 1)));
}

TEST(Calendar, ClockDayNumberIsOneReading) {
  // The clock reading is one instant; its day number agrees with its fields.
  DayNumber x = ClockDayNumber();
  ClockReading r = ReadClock();
  DayNumber y = DateToDayNumber(Date(r.year, r.month, r.day, r.hour, r.minute, r.second));
  EXPECT_NEAR(x, y, 2.0 / 86400.0);
}

}  // namespace
