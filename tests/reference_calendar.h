// The classic integer calendar formulas, the reference that tests, fuzzers and benchmarks hold the
// conversions against. All divisions have positive operands over the years used.
#pragma once

#include <stdint.h>

#include "calendar/calendar.h"

namespace reference {

// Dates up to 4 October 1582 (as YYYYMMDD, so 5 to 14 October count as Gregorian) are Julian.
inline bool IsJulian(int day, int month, int year) { return year * 10000 + month * 100 + day <= 15821004; }

// The astronomical Julian Day Number of a date, in the calendar the caller names.
inline int32_t DayNumber(int day, int month, int year, bool julian) {
  const int a = (14 - month) / 12, y = year + 4800 - a, m = month + 12 * a - 3;
  const int common = day + (153 * m + 2) / 5 + 365 * y + y / 4;
  return julian ? common - 32083 : common - y / 100 + y / 400 - 32045;
}

// The same, in the calendar of the date.
inline int32_t DayNumber(int day, int month, int year) { return DayNumber(day, month, year, IsJulian(day, month, year)); }

// The date of a day number: Julian below 2299161, Gregorian from there on.
inline CalendarDate Date(int32_t n) {
  int b = 0, c = n + 32082;
  if (n >= 2299161) {
    const int a = n + 32044;
    b = (4 * a + 3) / 146097;
    c = a - 146097 * b / 4;
  }
  const int d = (4 * c + 3) / 1461, e = c - 1461 * d / 4, m = (5 * e + 2) / 153;
  return CalendarDate{static_cast<int16_t>(100 * b + d - 4800 + m / 10), static_cast<int16_t>(m + 3 - 12 * (m / 10)),
                      static_cast<int16_t>(e - (153 * m + 2) / 5 + 1)};
}

// Julian leap years up to 1582, Gregorian ones after.
inline int MonthLength(int month, int64_t year) {
  static const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year <= 1582 || year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : kLengths[month - 1];
}

}  // namespace reference
