// Both conversions over arbitrary day numbers and dates of the domain, against the integer formulas.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "calendar/calendar.h"
#include "tests/reference_calendar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t raw[2] = {0, 0};
  memcpy(raw, data, size < sizeof raw ? size : sizeof raw);

  const DayNumber n = kFirstDayNumber + static_cast<DayNumber>(raw[0] % (kLastDayNumber - kFirstDayNumber + 1));
  const CalendarDate date = DateFromDayNumber(n);
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > reference::MonthLength(date.month, date.year)) {
    __builtin_trap();
  }
  if (date.year == 1582 && date.month == 10 && date.day > 4 && date.day < 15) __builtin_trap();
  const bool julian = n < 2299161;
  if (reference::DayNumber(date.day, date.month, date.year, julian) != n) __builtin_trap();
  if (DayNumberFromDate(date) != n) __builtin_trap();

  // Any triple of the domain, a day past the end of its month included.
  const auto year = static_cast<int16_t>(1500 + raw[1] % 8500);
  const auto month = static_cast<int16_t>(1 + (raw[1] / 8500) % 12);
  const auto day = static_cast<int16_t>(1 + (raw[1] / 8500 / 12) % 31);
  if (DayNumberFromDate({year, month, day}) != reference::DayNumber(day, month, year)) __builtin_trap();
  return 0;
}
