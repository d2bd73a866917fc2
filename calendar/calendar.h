// Chronological Julian day numbers and calendar dates, Julian up to 4 October 1582, Gregorian after.
#pragma once

#include <stdint.h>

using DayNumber = int32_t;

struct CalendarDate {
  int16_t year;
  int16_t month;
  int16_t day;
};

namespace calendar_detail {

// Every value truncated here is positive over the domain, so truncation is also the floor.
constexpr int32_t Trunc(double x) { return static_cast<int32_t>(x); }

constexpr int32_t kLastJulianYmd = 15821004;  // 4 October 1582, as YYYYMMDD
constexpr double kMonthShift = 2.85;           // the shifted year begins on 1 March
constexpr double kJulianCorrection = 1.5;
constexpr double kGregorianCorrectionPerCentury = 0.75;
constexpr int32_t kDayNumberOffset = 1721115;

constexpr DayNumber kFirstGregorianDay = 2299161;  // 15 October 1582
constexpr double kEpochOffset = 1721119.2;
constexpr double kDaysPerGregorianCentury = 36524.25;
constexpr double kJulianShift = 2;
constexpr double kDaysPerJulianYear = 365.25;
constexpr double kDayOffsetInYear = 0.3;
constexpr double kMeanMonthLength = 30.6;

}  // namespace calendar_detail

constexpr DayNumber kFirstDayNumber = 2268933;  // 1 January 1500, Julian calendar
constexpr DayNumber kLastDayNumber = 5373484;   // 31 December 9999

// The day number of a date, Julian calendar up to YYYYMMDD 15821004, Gregorian after.
// Preconditions: day in [1, 31], month in [1, 12], year in [1500, 9999]. A day past the
// end of its month counts on into the next month. Result in [2268933, 5373484].
constexpr DayNumber DayNumberFromDate(int16_t day, int16_t month, int16_t year) {
  using namespace calendar_detail;
  const int32_t ymd = int32_t{year} * 10000 + month * 100 + day;  // [15000101, 99991231]
  const double shiftedYear = year + (month - kMonthShift) / 12;  // (1499, 10000), >= 0.0125 off an integer
  const double correction = ymd <= kLastJulianYmd
                                ? kJulianCorrection
                                : kGregorianCorrectionPerCentury * Trunc(shiftedYear / 100);  // [11.25, 75]
  const int32_t days = Trunc(Trunc(367 * shiftedYear) - 1.75 * Trunc(shiftedYear) + day);  // < 3,700,000
  return Trunc(days - correction) + kDayNumberOffset;
}

// The date of a day number: Julian calendar below 2299161, Gregorian from there on.
// Precondition: n in [2268933, 5373484]. Result: an existing date of years [1500, 9999].
constexpr CalendarDate DateFromDayNumber(DayNumber n) {
  using namespace calendar_detail;
  double t = n - kEpochOffset;                        // a whole number plus 0.8, (547813, 3652365)
  const int32_t centuries = Trunc(t / kDaysPerGregorianCentury);  // [14, 99]
  if (n < kFirstGregorianDay) {
    t = t + kJulianShift;
  } else {
    t = (t + centuries) - Trunc(centuries / 4.0);   // now counts days in the Julian reckoning
  }
  int16_t year = static_cast<int16_t>(Trunc(t / kDaysPerJulianYear));  // shifted year, [1499, 9999]
  t = (t - Trunc(kDaysPerJulianYear * year)) - kDayOffsetInYear;     // day of the shifted year + 0.5
  int16_t month = static_cast<int16_t>(Trunc(t / kMeanMonthLength));  // [0, 11], 0 for March
  const int16_t day = static_cast<int16_t>(Trunc((t - kMeanMonthLength * month) + 1));  // [1, 31]
  if (month > 9) {
    month = static_cast<int16_t>(month - 9);
    year = static_cast<int16_t>(year + 1);
  } else {
    month = static_cast<int16_t>(month + 3);
  }
  return CalendarDate{year, month, day};
}

static_assert(sizeof(DayNumber) == 4 && sizeof(CalendarDate) == 6, "exact widths");
static_assert(DayNumberFromDate(1, 1, 2000) == 2451545, "1 January 2000");
static_assert(DayNumberFromDate(4, 10, 1582) == 2299160, "last Julian date");
static_assert(DayNumberFromDate(15, 10, 1582) == 2299161, "first Gregorian date");
static_assert(DayNumberFromDate(1, 1, 1500) == kFirstDayNumber, "lowest date");
static_assert(DayNumberFromDate(31, 12, 9999) == kLastDayNumber, "highest date");
static_assert(DateFromDayNumber(2299160).day == 4 && DateFromDayNumber(2299161).day == 15,
              "the calendar switch");
static_assert(DateFromDayNumber(2454857).year == 2009 && DateFromDayNumber(2454857).month == 1 &&
                  DateFromDayNumber(2454857).day == 25,
              "25 January 2009");
