// The conversions' defining steps in double precision, as first written: the integer conversions
// must give exactly what these give.
#pragma once

#include <stdint.h>

#include "calendar/calendar.h"

namespace defining {

// Every value truncated here is positive over the domain, so truncation is also the floor.
inline int32_t Trunc(double x) { return static_cast<int32_t>(x); }

inline DayNumber DayNumberFromDate(int16_t day, int16_t month, int16_t year) {
  const int32_t ymd = int32_t{year} * 10000 + month * 100 + day;
  const double shiftedYear = year + (month - 2.85) / 12;
  const double correction = ymd <= 15821004 ? 1.5 : 0.75 * Trunc(shiftedYear / 100);
  const int32_t days = Trunc(Trunc(367 * shiftedYear) - 1.75 * Trunc(shiftedYear) + day);
  return Trunc(days - correction) + 1721115;
}

inline CalendarDate DateFromDayNumber(DayNumber n) {
  double t = n - 1721119.2;
  const int32_t centuries = Trunc(t / 36524.25);
  if (n < 2299161) {
    t = t + 2;
  } else {
    t = (t + centuries) - Trunc(centuries / 4.0);
  }
  int32_t year = Trunc(t / 365.25);
  t = (t - Trunc(365.25 * year)) - 0.3;
  int32_t month = Trunc(t / 30.6);
  const int32_t day = Trunc((t - 30.6 * month) + 1);
  if (month > 9) {
    month -= 9;
    year += 1;
  } else {
    month += 3;
  }
  return CalendarDate{static_cast<int16_t>(year), static_cast<int16_t>(month), static_cast<int16_t>(day)};
}

}  // namespace defining
