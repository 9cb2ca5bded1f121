// Calendar and clock: DayNumber <-> DateTime, the legend's date text, the PC clock, typed years.
#pragma once
#include <cstdint>
#include <string>


// Days since 31 December 1944 00:00; 1.0 is 1 January 1945 00:00:00.
// Carries no zone: clock time, universal time and zone time alike.
using DayNumber = double;

// A signed 16-bit angle, 65536 units to the turn (time/trig.h works with it).
using BinaryAngle = int16_t;

// A broken-down calendar instant, fields in this order.
struct DateTime {
  uint16_t second;  // 0..59
  uint16_t minute;  // 0..59
  uint16_t hour;    // 0..23
  uint16_t day;     // 1..31
  uint16_t month;   // 1..12
  uint16_t year;    // four digits
};

// Month tables, indexed by month 1..12 (entry 0 unused).
extern const uint16_t daysBefore[13];  // days of the year before the month (non-leap)
extern const uint16_t daysIn[13];      // days in the month (non-leap)

// DayNumber of a broken-down instant (1 January 1945 00:00:00 is 1.0).
// Every year divisible by 4 is a leap year; a month outside 1..12 adds no
// days before it.
DayNumber DateToDayNumber(const DateTime& dt);

// Broken-down instant of a DayNumber, to the nearest whole second (halves to
// even; a rounded-up second carries into the minute, hour and day). Every
// whole second of 1945..2099 comes back exactly.
DateTime DayNumberToDate(DayNumber x);

// The universal times the display keeps to: a day inside each end of the
// calendar, so that the time of any zone (at most a day away) stays in it.
constexpr DayNumber kFirstShownTime = 2.0;                       // 1945-01-02 00:00:00
constexpr DayNumber kLastShownTime = 56612.0 + 86399.0 / 86400;  // 2099-12-30 23:59:59

// "yy/mm/dd hh:mm:ss" (17 characters).
std::string FormatDateTime(DayNumber x);
constexpr int kDateTimeLength = 17;  // characters of "yy/mm/dd hh:mm:ss"
// The same 17 characters written into text (no terminator), for callers that
// must not allocate.
void FormatDateTimeInto(DayNumber x, char* text);
// "hh:mm" of x (5 characters, no terminator): the same as characters 9..13
// of FormatDateTimeInto, without working out the date.
constexpr int kClockLength = 5;
void FormatClockInto(DayNumber x, char* text);

// The PC clock now, from one reading taken as one instant.
DayNumber ClockDayNumber();

// Year typed in the T dialogue: below 1900 taken mod 100, then 0..44 -> 20xx,
// 45..99 -> 19xx; 1900 and above as typed.
int ExpandTypedYear(int year);

// Days in month (1..12) of year in this calendar (February has 29 days in
// every year divisible by 4); 0 for a month outside 1..12.
int DaysInMonth(int month, int year);
