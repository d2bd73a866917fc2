// Both conversions over arbitrary day numbers and dates of the domain, against the integer formulas.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "calendar/calendar.h"

namespace {

int32_t JulianDayNumber(int day, int month, int year, bool julian) {
  const int a = (14 - month) / 12, y = year + 4800 - a, m = month + 12 * a - 3;
  const int common = day + (153 * m + 2) / 5 + 365 * y + y / 4;
  return julian ? common - 32083 : common - y / 100 + y / 400 - 32045;
}

int MonthLength(int month, int year) {
  static const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year <= 1582 || year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : kLengths[month - 1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t raw[2] = {0, 0};
  memcpy(raw, data, size < sizeof raw ? size : sizeof raw);

  const DayNumber n = kFirstDayNumber + static_cast<DayNumber>(raw[0] % (kLastDayNumber - kFirstDayNumber + 1));
  const CalendarDate date = DateFromDayNumber(n);
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > MonthLength(date.month, date.year)) {
    __builtin_trap();
  }
  if (date.year == 1582 && date.month == 10 && date.day > 4 && date.day < 15) __builtin_trap();
  const bool julian = n < 2299161;
  if (JulianDayNumber(date.day, date.month, date.year, julian) != n) __builtin_trap();
  if (DayNumberFromDate(date.day, date.month, date.year) != n) __builtin_trap();

  // Any triple of the domain, a day past the end of its month included.
  const auto year = static_cast<int16_t>(1500 + raw[1] % 8500);
  const auto month = static_cast<int16_t>(1 + (raw[1] / 8500) % 12);
  const auto day = static_cast<int16_t>(1 + (raw[1] / 8500 / 12) % 31);
  const bool julianDate = year * 10000 + month * 100 + day <= 15821004;
  if (DayNumberFromDate(day, month, year) != JulianDayNumber(day, month, year, julianDate)) __builtin_trap();
  return 0;
}
