// The two conversions as they are, beside the classic integer algorithms, per call and over the domain.
#include <benchmark/benchmark.h>

#include "calendar/calendar.h"

namespace {

int32_t IntegerDayNumber(int day, int month, int year) {
  const int a = (14 - month) / 12, y = year + 4800 - a, m = month + 12 * a - 3;
  const int common = day + (153 * m + 2) / 5 + 365 * y + y / 4;
  return year * 10000 + month * 100 + day <= 15821004 ? common - 32083 : common - y / 100 + y / 400 - 32045;
}

CalendarDate IntegerDate(int32_t n) {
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

// Dates walk the domain so that neither branch nor the inputs are predictable to the optimiser.
void DayNumberFromDateCall(benchmark::State& state) {
  int16_t day = 1, month = 1, year = 1500;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DayNumberFromDate(day, month, year));
    day = static_cast<int16_t>(day % 28 + 1);
    month = static_cast<int16_t>(month % 12 + 1);
    year = static_cast<int16_t>(year == 9999 ? 1500 : year + 1);
  }
}

void IntegerDayNumberCall(benchmark::State& state) {
  int day = 1, month = 1, year = 1500;
  for (auto _ : state) {
    benchmark::DoNotOptimize(IntegerDayNumber(day, month, year));
    day = day % 28 + 1;
    month = month % 12 + 1;
    year = year == 9999 ? 1500 : year + 1;
  }
}

void DateFromDayNumberCall(benchmark::State& state) {
  DayNumber n = kFirstDayNumber;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DateFromDayNumber(n));
    n = n >= kLastDayNumber - 7919 ? kFirstDayNumber : n + 7919;
  }
}

void IntegerDateCall(benchmark::State& state) {
  int32_t n = kFirstDayNumber;
  for (auto _ : state) {
    benchmark::DoNotOptimize(IntegerDate(n));
    n = n >= kLastDayNumber - 7919 ? kFirstDayNumber : n + 7919;
  }
}

// Every number of the domain to its date and back; items are day numbers.
template <typename ToDate, typename ToNumber>
void RoundTrip(benchmark::State& state, ToDate toDate, ToNumber toNumber) {
  for (auto _ : state) {
    int32_t mismatches = 0;
    for (DayNumber n = kFirstDayNumber; n <= kLastDayNumber; ++n) {
      const CalendarDate d = toDate(n);
      mismatches += toNumber(d.day, d.month, d.year) != n;
    }
    benchmark::DoNotOptimize(mismatches);
  }
  state.SetItemsProcessed(state.iterations() * (kLastDayNumber - kFirstDayNumber + 1));
}

void WholeDomainRoundTrip(benchmark::State& state) {
  RoundTrip(state, [](DayNumber n) { return DateFromDayNumber(n); },
            [](int16_t d, int16_t m, int16_t y) { return DayNumberFromDate(d, m, y); });
}

void IntegerWholeDomainRoundTrip(benchmark::State& state) {
  RoundTrip(state, IntegerDate, IntegerDayNumber);
}

}  // namespace

BENCHMARK(DayNumberFromDateCall);
BENCHMARK(IntegerDayNumberCall);
BENCHMARK(DateFromDayNumberCall);
BENCHMARK(IntegerDateCall);
BENCHMARK(WholeDomainRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(IntegerWholeDomainRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
