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

constexpr int32_t kLastJulianYmd = 15821004;       // 4 October 1582, as YYYYMMDD
constexpr DayNumber kFirstGregorianDay = 2299161;  // 15 October 1582
constexpr int32_t kDayNumberOffset = 1721115;

}  // namespace calendar_detail

// The programs' domain: the years [kFirstYear, kLastYear], whole.
constexpr int16_t kFirstYear = 1500;
constexpr int16_t kLastYear = 9999;
constexpr DayNumber kFirstDayNumber = 2268933;  // 1 January 1500, Julian calendar
constexpr DayNumber kLastDayNumber = 5373484;   // 31 December 9999

// The day number of a date, Julian calendar up to YYYYMMDD 15821004, Gregorian after.
// Preconditions: day in [1, 31], month in [1, 12], year in [1, 32767] (the programs' own
// domain is [1500, 9999]; today's date may lie anywhere). A day past the end of its month
// counts on into the next month. Result in [1721424, 13689325], [2268933, 5373484] over 1500..9999.
//
// The defining steps use the reals A = year + (month - 2.85) / 12, trunc(367 A), 1.75 trunc(A)
// and the correction B (1.5, or 0.75 trunc(A / 100)). Here each is held scaled to an integer,
// A in 1200ths and the quarter-multiples in quarters, so that no coprocessor is needed and no
// rounding can creep in; every division has positive operands, so it truncates as the steps do.
constexpr DayNumber DayNumberFromDate(CalendarDate date) {
  using namespace calendar_detail;
  const int16_t year = date.year, month = date.month, day = date.day;
  const int32_t ymd = int32_t{year} * 10000 + month * 100 + day;   // [10101, 327671231]
  const int32_t a1200 = int32_t{year} * 1200 + month * 100 - 285;  // A × 1200, [1015, 39321315]
  const int32_t wholeA = a1200 / 1200;                              // trunc(A), [0, 32767]
  const int32_t trunc367A = 367 * wholeA + 367 * (a1200 % 1200) / 1200;  // [372, 12025768]
  const int32_t x = (4 * trunc367A - 7 * wholeA + 4 * day) / 4;  // trunc(... - 1.75 trunc(A) + day)
  const int32_t b4 = ymd <= kLastJulianYmd ? 6 : 3 * (wholeA / 100);  // B × 4, [0, 981]
  return (4 * x - b4) / 4 + kDayNumberOffset;                         // trunc(X - B) + 1721115
}

// The date of a day number: Julian calendar below 2299161, Gregorian from there on.
// Precondition: n in [1721424, 13689325], the results of DayNumberFromDate over its whole
// domain (the programs' own is [2268933, 5373484]). Result: an existing date of years [1, 32767].
//
// The defining steps work on the real T = n - 1721119.2, which stays a whole number plus 0.8,
// then plus 0.5; here it is held as T × 10, so 36524.25, 365.25, 0.3 and 30.6 become the exact
// integers 365242.5 (as 730485 / 2), 3652.5 (as 7305 / 2), 3 and 306.
constexpr CalendarDate DateFromDayNumber(DayNumber n) {
  using namespace calendar_detail;
  int32_t t10 = 10 * n - 17211192;                 // T × 10, [3048, 119684518]
  const int32_t centuries = 2 * t10 / 730485;      // trunc(T / 36524.25), [0, 327]
  if (n < kFirstGregorianDay) {
    t10 += 20;                                     // T + 2
  } else {
    t10 += 10 * (centuries - centuries / 4);       // (T + G) - trunc(G / 4)
  }
  int32_t year = 2 * t10 / 7305;                   // trunc(T / 365.25), shifted year, [0, 32767]
  t10 = t10 - 10 * (1461 * year / 4) - 3;          // (T - trunc(365.25 year)) - 0.3, [5, 3660]
  int32_t month = t10 / 306;                       // trunc(T / 30.6), [0, 11], 0 for March
  const int32_t day = (t10 - 306 * month) / 10 + 1;  // trunc((T - 30.6 month) + 1), [1, 31]
  if (month > 9) {
    month -= 9;
    year += 1;
  } else {
    month += 3;
  }
  return CalendarDate{static_cast<int16_t>(year), static_cast<int16_t>(month), static_cast<int16_t>(day)};
}

static_assert(sizeof(DayNumber) == 4 && sizeof(CalendarDate) == 6, "exact widths");
static_assert(sizeof(int32_t) * 8 == 32 && 12025768 * 4 < INT32_MAX && 2 * 119684518 < INT32_MAX,
              "the scaled steps fit 32 bits for every year up to 32767");
static_assert(DayNumberFromDate({2000, 1, 1}) == 2451545, "1 January 2000");
static_assert(DayNumberFromDate({1582, 10, 4}) == 2299160, "last Julian date");
static_assert(DayNumberFromDate({1582, 10, 15}) == 2299161, "first Gregorian date");
static_assert(DayNumberFromDate({kFirstYear, 1, 1}) == kFirstDayNumber, "lowest date");
static_assert(DayNumberFromDate({kLastYear, 12, 31}) == kLastDayNumber, "highest date");
static_assert(DayNumberFromDate({1, 1, 1}) == 1721424 && DayNumberFromDate({32767, 12, 31}) == 13689325,
              "the ends of the whole domain");
static_assert(DateFromDayNumber(2299160).day == 4 && DateFromDayNumber(2299161).day == 15,
              "the calendar switch");
static_assert(DateFromDayNumber(2454857).year == 2009 && DateFromDayNumber(2454857).month == 1 &&
                  DateFromDayNumber(2454857).day == 25,
              "25 January 2009");
static_assert(DateFromDayNumber(13689325).year == 32767 && DateFromDayNumber(1721424).year == 1,
              "the ends of the whole domain");
