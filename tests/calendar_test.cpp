// Both conversions against the classic integer formulas, over the whole domain.
#include <gtest/gtest.h>

#include "calendar/calendar.h"

// Found by lookup from inside GoogleTest, so beside the type, not in the anonymous namespace.
bool operator==(CalendarDate a, CalendarDate b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

std::ostream& operator<<(std::ostream& out, CalendarDate d) {
  return out << d.year << '-' << d.month << '-' << d.day;
}

namespace {

bool IsJulian(int day, int month, int year) { return year * 10000 + month * 100 + day <= 15821004; }

// The astronomical Julian Day Number of a date, in the calendar the caller names.
int32_t ReferenceDayNumber(int day, int month, int year, bool julian) {
  const int a = (14 - month) / 12;
  const int y = year + 4800 - a;
  const int m = month + 12 * a - 3;
  const int common = day + (153 * m + 2) / 5 + 365 * y + y / 4;
  return julian ? common - 32083 : common - y / 100 + y / 400 - 32045;
}

CalendarDate ReferenceDate(int32_t n) {
  int b = 0;
  int c = n + 32082;
  if (n >= 2299161) {
    const int a = n + 32044;
    b = (4 * a + 3) / 146097;
    c = a - 146097 * b / 4;
  }
  const int d = (4 * c + 3) / 1461;
  const int e = c - 1461 * d / 4;
  const int m = (5 * e + 2) / 153;
  return CalendarDate{static_cast<int16_t>(100 * b + d - 4800 + m / 10),
                      static_cast<int16_t>(m + 3 - 12 * (m / 10)),
                      static_cast<int16_t>(e - (153 * m + 2) / 5 + 1)};
}

int DaysInMonth(int month, int year) {
  static const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month != 2) return kLengths[month - 1];
  const bool leap = year % 4 == 0 && (year <= 1582 || year % 100 != 0 || year % 400 == 0);
  return leap ? 29 : 28;
}

bool Exists(int day, int month, int year) {
  if (year == 1582 && month == 10 && day > 4 && day < 15) return false;
  return day <= DaysInMonth(month, year);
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
    EXPECT_EQ(DayNumberFromDate(row.day, row.month, row.year), row.expected)
        << row.day << '.' << row.month << '.' << row.year;
  }
}

// Every day 1 to 31 of every month, whether the month has it or not.
TEST(DayNumberFromDate, WholeDomainMatchesIntegerFormulas) {
  for (int year = 1500; year <= 9999; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        const DayNumber n = DayNumberFromDate(static_cast<int16_t>(day), static_cast<int16_t>(month),
                                              static_cast<int16_t>(year));
        const int32_t expected = ReferenceDayNumber(day, month, year, IsJulian(day, month, year));
        if (n != expected) FAIL() << day << '.' << month << '.' << year << ": " << n << " != " << expected;
      }
    }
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
  if (d.day < DaysInMonth(d.month, d.year)) return CalendarDate{d.year, d.month, static_cast<int16_t>(d.day + 1)};
  if (d.month < 12) return CalendarDate{d.year, static_cast<int16_t>(d.month + 1), 1};
  return CalendarDate{static_cast<int16_t>(d.year + 1), 1, 1};
}

TEST(DateFromDayNumber, WholeDomainMatchesIntegerFormulasDayAfterDay) {
  CalendarDate expected = {1500, 1, 1};
  for (DayNumber n = kFirstDayNumber; n <= kLastDayNumber; ++n) {
    const CalendarDate date = DateFromDayNumber(n);
    if (!(date == ReferenceDate(n))) FAIL() << n << ": " << date << " != " << ReferenceDate(n);
    if (!(date == expected)) FAIL() << n << ": " << date << " does not follow on, expected " << expected;
    expected = NextDate(date);
  }
}

TEST(Conversions, RoundTripOfEveryExistingDate) {
  for (int year = 1500; year <= 9999; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        if (!Exists(day, month, year)) continue;
        const CalendarDate date = {static_cast<int16_t>(year), static_cast<int16_t>(month),
                                   static_cast<int16_t>(day)};
        const CalendarDate back = DateFromDayNumber(DayNumberFromDate(date.day, date.month, date.year));
        if (!(back == date)) FAIL() << date << " came back as " << back;
      }
    }
  }
}

}  // namespace
