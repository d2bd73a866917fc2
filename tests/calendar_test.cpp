// Both conversions against the classic integer formulas, over the whole domain (under an emulator
// the sample of tests/day_sample.h).
#include <gtest/gtest.h>

#include "calendar/calendar.h"
#include "tests/day_sample.h"
#include "tests/defining_calendar.h"
#include "tests/reference_calendar.h"

// Found by lookup from inside GoogleTest, so beside the type, not in the anonymous namespace.
bool operator==(CalendarDate a, CalendarDate b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

std::ostream& operator<<(std::ostream& out, CalendarDate d) {
  return out << d.year << '-' << d.month << '-' << d.day;
}

namespace {

bool Exists(int day, int month, int year) {
  if (year == 1582 && month == 10 && day > 4 && day < 15) return false;
  return day <= reference::MonthLength(month, year);
}

TEST(DayNumberFromDate, KnownDates) {
  const struct {
    int16_t day, month, year;
    DayNumber expected;
  } rows[] = {
      {1, 1, 1500, 2268933},  {29, 2, 1500, 2268992},  {29, 2, 1582, 2298943}, {31, 9, 1582, 2299157},
      {4, 10, 1582, 2299160}, {5, 10, 1582, 2299151},  {14, 10, 1582, 2299160}, {15, 10, 1582, 2299161},
      {29, 2, 1600, 2305507}, {29, 2, 1700, 2342032},  {29, 2, 1900, 2415080}, {1, 1, 1980, 2444240},
      {1, 1, 2000, 2451545},  {30, 2, 2000, 2451605},  {31, 2, 2001, 2451972}, {31, 4, 2001, 2452031},
      {31, 12, 2099, 2488069}, {31, 12, 9999, 5373484}, {25, 1, 2009, 2454857},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(DayNumberFromDate({row.year, row.month, row.day}), row.expected)
        << row.day << '.' << row.month << '.' << row.year;
  }
}

// Every day 1 to 31 of every month, whether the month has it or not.
TEST(DayNumberFromDate, WholeDomainMatchesIntegerFormulas) {
  for (const int year : sample::Years(1500, 9999)) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        const DayNumber n = DayNumberFromDate(
            {static_cast<int16_t>(year), static_cast<int16_t>(month), static_cast<int16_t>(day)});
        const int32_t expected = reference::DayNumber(day, month, year);
        if (n != expected) FAIL() << day << '.' << month << '.' << year << ": " << n << " != " << expected;
      }
    }
  }
}

// The integer steps against the defining double-precision ones: the programs' whole domain, and
// every year that today's date may bring.
TEST(DayNumberFromDate, EqualsTheDefiningStepsForEveryYear) {
  for (const int year : sample::Years(1, 32767)) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        const auto d = static_cast<int16_t>(day), m = static_cast<int16_t>(month), y = static_cast<int16_t>(year);
        const DayNumber n = DayNumberFromDate({y, m, d}), expected = defining::DayNumberFromDate(d, m, y);
        if (n != expected) FAIL() << day << '.' << month << '.' << year << ": " << n << " != " << expected;
      }
    }
  }
}

TEST(DateFromDayNumber, EqualsTheDefiningStepsForEveryNumber) {
  for (const DayNumber n : sample::DayNumbers(1, 32767)) {
    const CalendarDate date = DateFromDayNumber(n), expected = defining::DateFromDayNumber(n);
    if (!(date == expected)) FAIL() << n << ": " << date << " != " << expected;
  }
}

TEST(DateFromDayNumber, KnownNumbers) {
  const struct {
    DayNumber n;
    CalendarDate expected;
  } rows[] = {
      {2268933, {1500, 1, 1}},   {2268992, {1500, 2, 29}},  {2268993, {1500, 3, 1}},
      {2299150, {1582, 9, 24}},  {2299151, {1582, 9, 25}},  {2299160, {1582, 10, 4}},
      {2299161, {1582, 10, 15}}, {2299162, {1582, 10, 16}}, {2305507, {1600, 2, 29}},
      {2342031, {1700, 2, 28}},  {2342032, {1700, 3, 1}},   {2415079, {1900, 2, 28}},
      {2415080, {1900, 3, 1}},   {2444240, {1980, 1, 1}},   {2451545, {2000, 1, 1}},
      {2451604, {2000, 2, 29}},  {2451605, {2000, 3, 1}},   {2488069, {2099, 12, 31}},
      {5373483, {9999, 12, 30}}, {5373484, {9999, 12, 31}},
  };
  for (const auto& row : rows) EXPECT_EQ(DateFromDayNumber(row.n), row.expected) << row.n;
}

CalendarDate NextDate(CalendarDate d) {
  if (d.year == 1582 && d.month == 10 && d.day == 4) return CalendarDate{1582, 10, 15};
  if (d.day < reference::MonthLength(d.month, d.year)) return CalendarDate{d.year, d.month, static_cast<int16_t>(d.day + 1)};
  if (d.month < 12) return CalendarDate{d.year, static_cast<int16_t>(d.month + 1), 1};
  return CalendarDate{static_cast<int16_t>(d.year + 1), 1, 1};
}

// Each date follows on from the one before wherever both are walked: everywhere natively, across
// every month's end under an emulator.
TEST(DateFromDayNumber, WholeDomainMatchesIntegerFormulasDayAfterDay) {
  CalendarDate expected = {1500, 1, 1};
  DayNumber previous = kFirstDayNumber - 1;
  for (const DayNumber n : sample::DayNumbers(1500, 9999)) {
    const CalendarDate date = DateFromDayNumber(n);
    if (!(date == reference::Date(n))) FAIL() << n << ": " << date << " != " << reference::Date(n);
    if (n == previous + 1 && !(date == expected)) FAIL() << n << ": " << date << " does not follow on, expected " << expected;
    expected = NextDate(date);
    previous = n;
  }
}

TEST(Conversions, RoundTripOfEveryExistingDate) {
  for (const int year : sample::Years(1500, 9999)) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        if (!Exists(day, month, year)) continue;
        const CalendarDate date = {static_cast<int16_t>(year), static_cast<int16_t>(month),
                                   static_cast<int16_t>(day)};
        const CalendarDate back = DateFromDayNumber(DayNumberFromDate(date));
        if (!(back == date)) FAIL() << date << " came back as " << back;
      }
    }
  }
}

}  // namespace
