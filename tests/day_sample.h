// The day numbers and years an exhaustive test walks: all of them natively; under an emulator, which
// runs them a hundred times slower, a stride through them plus every place a fault would show: each
// month's first and last day (so each year's too), the days about the calendar switch and the ends.
#pragma once

#include <stdint.h>

#include <algorithm>
#include <vector>

#include "tests/reference_calendar.h"

namespace sample {

#ifdef DAYNUMBER_EMULATED
constexpr bool kWhole = false;
#else
constexpr bool kWhole = true;
#endif
// Prime, so that the stride meets every residue of weeks, leap cycles and month lengths.
constexpr int32_t kStride = 97;
constexpr int kYearStride = 7;

// The day numbers of years [first, last] to walk, in order.
inline std::vector<int32_t> DayNumbers(int first, int last) {
  const int32_t low = reference::DayNumber(1, 1, first), high = reference::DayNumber(31, 12, last);
  std::vector<int32_t> numbers;
  if (kWhole) {
    numbers.reserve(static_cast<size_t>(high - low + 1));
    for (int32_t n = low; n <= high; ++n) numbers.push_back(n);
    return numbers;
  }
  for (int32_t n = low; n <= high; n += kStride) numbers.push_back(n);
  for (int year = first; year <= last; ++year) {
    for (int month = 1; month <= 12; ++month) {
      const int32_t start = reference::DayNumber(1, month, year);
      numbers.push_back(start);
      numbers.push_back(start + reference::MonthLength(month, year) - 1);
    }
  }
  for (int32_t n = 2299150; n <= 2299170; ++n) numbers.push_back(n);  // 24 Sep to 24 Oct 1582
  for (int32_t n : {low, low + 1, high - 1, high}) numbers.push_back(n);
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  numbers.erase(std::remove_if(numbers.begin(), numbers.end(), [&](int32_t n) { return n < low || n > high; }),
                numbers.end());
  return numbers;
}

// The years of [first, last] to walk, in order: under an emulator a stride, the ends, the switch and
// the century years where the leap rule turns.
inline std::vector<int> Years(int first, int last) {
  std::vector<int> years;
  for (int year = first; year <= last; year += kWhole ? 1 : kYearStride) years.push_back(year);
  if (!kWhole) {
    for (int year : {first, first + 1, last - 1, last, 1499, 1500, 1501, 1581, 1582, 1583, 1600, 1700, 1800, 1900,
                     2000, 2100, 2400, 9999}) {
      if (year >= first && year <= last) years.push_back(year);
    }
    std::sort(years.begin(), years.end());
    years.erase(std::unique(years.begin(), years.end()), years.end());
  }
  return years;
}

}  // namespace sample
