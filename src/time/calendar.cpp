// Calendar and clock: DayNumber <-> DateTime, the legend's date text, the PC clock, typed years.
#include "time/calendar.h"

#include <cmath>

#include "platform/platform.h"

const uint16_t daysBefore[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
const uint16_t daysIn[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

namespace {

// Whole part of x rounded towards zero, kept inside 32 bits so that a value
// far outside the calendar cannot overflow the conversion.
long Whole(double x) {
  if (!(x > -2.0e9)) return x != x ? 0 : -2000000000L;
  if (x > 2.0e9) return 2000000000L;
  return static_cast<long>(x);
}

constexpr long kSecondsPerDay = 86400;

// x days as a whole number of seconds, to the nearest (halves to even); kept
// within the range of Whole's days, and 0 for a value that is not a number.
long long WholeSeconds(double x) {
  constexpr double kLimit = 2.0e9 * kSecondsPerDay;
  const double s = std::nearbyint(x * kSecondsPerDay);
  if (!(s > -kLimit)) return s != s ? 0 : static_cast<long long>(-kLimit);
  if (s > kLimit) return static_cast<long long>(kLimit);
  return static_cast<long long>(s);
}

bool ValidMonth(int month) { return month >= 1 && month <= 12; }

// The second of the day (0..86399) and the whole days before it of a count
// of seconds, also before day 0.
long SplitDays(long long seconds, long& days) {
  days = static_cast<long>(seconds / kSecondsPerDay);
  long secondOfDay = static_cast<long>(seconds % kSecondsPerDay);
  if (secondOfDay < 0) {
    secondOfDay += kSecondsPerDay;
    days -= 1;
  }
  return secondOfDay;
}

// Two decimal digits of value (its last two) into text.
void TwoDigits(unsigned value, char* text) {
  text[0] = static_cast<char>('0' + value % 100 / 10);
  text[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

DayNumber DateToDayNumber(const DateTime& dt) {
  double dayFraction = (dt.hour + (dt.minute + dt.second / 60.0) / 60.0) / 24.0;
  double x = (ValidMonth(dt.month) ? daysBefore[dt.month] : 0) + dt.day + dayFraction;
  x = x + static_cast<double>(Whole(365.25 * (static_cast<int>(dt.year) - 1945)));
  if (dt.year % 4 == 0 && dt.month > 2) x = x + 1;
  return x;
}

DateTime DayNumberToDate(DayNumber x) {
  // The instant to the nearest whole second (halves to even), split into
  // whole days and the second of the day, so that a time typed or read on a
  // whole second comes back exactly and the seconds carry into the minute,
  // the hour and the day.
  long a;
  const long secondOfDay = SplitDays(WholeSeconds(x), a);
  const long hour = secondOfDay / 3600;
  const long minute = secondOfDay / 60 % 60;
  const long second = secondOfDay % 60;

  long year = 1944 + Whole((static_cast<double>(a) + 365) / 365.25);
  long d = Whole(static_cast<double>(a) - 365.25 * static_cast<double>(year - 1945));
  if (year % 4 == 1) d = d - 1;
  int month = 1;
  for (int i = 0; i < 12; i++) {
    int length = DaysInMonth(month, static_cast<int>(year));
    if (d >= length) {
      d -= length;
      month++;
    }
  }
  // Outside the calendar the fields wrap as 16-bit values.
  DateTime dt{};
  dt.second = static_cast<uint16_t>(second);
  dt.minute = static_cast<uint16_t>(minute);
  dt.hour = static_cast<uint16_t>(hour);
  dt.day = static_cast<uint16_t>(d + 1);
  dt.month = static_cast<uint16_t>(month);
  dt.year = static_cast<uint16_t>(year);
  return dt;
}

void FormatDateTimeInto(DayNumber x, char* text) {
  DateTime dt = DayNumberToDate(x);
  const uint16_t values[6] = {dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second};
  const char separators[6] = {'/', '/', ' ', ':', ':', 0};
  for (int i = 0; i < 6; i++) {
    TwoDigits(values[i], text + 3 * i);
    if (i < 5) text[3 * i + 2] = separators[i];
  }
}

void FormatClockInto(DayNumber x, char* text) {
  long days;
  const long secondOfDay = SplitDays(WholeSeconds(x), days);
  TwoDigits(static_cast<unsigned>(secondOfDay / 3600), text);
  text[2] = ':';
  TwoDigits(static_cast<unsigned>(secondOfDay / 60 % 60), text + 3);
}

std::string FormatDateTime(DayNumber x) {
  std::string text(kDateTimeLength, ' ');
  FormatDateTimeInto(x, text.data());
  return text;
}

DayNumber ClockDayNumber() {
  ClockReading now = ReadClock();
  DateTime dt{now.second, now.minute, now.hour, now.day, now.month, now.year};
  return DateToDayNumber(dt);
}

int ExpandTypedYear(int year) {
  if (year >= 1900) return year;
  year = year % 100;
  return year <= 44 ? year + 2000 : year + 1900;
}

int DaysInMonth(int month, int year) {
  if (!ValidMonth(month)) return 0;
  if (month == 2 && year % 4 == 0) return 29;
  return daysIn[month];
}
