// The two conversions as they are, beside their defining double-precision steps and the classic
// integer algorithms, per call and over the domain.
#include <benchmark/benchmark.h>

#include "calendar/calendar.h"
#include "tests/defining_calendar.h"
#include "tests/reference_calendar.h"

namespace {

// Takes day, month, year in that order, as RoundTrip passes them; its int16_t fields widen to int
// without loss.
int32_t IntegerDayNumber(int day, int month, int year) { return reference::DayNumber(day, month, year); }
CalendarDate IntegerDate(int32_t n) { return reference::Date(n); }

// Dates walk the domain so that neither branch nor the inputs are predictable to the optimiser.
template <typename Convert>
void DayNumberCalls(benchmark::State& state, Convert convert) {
  // The three counters wrap at 28, 12 and 8500 steps, so a combination recurs only after 178500
  // calls.
  int16_t day = 1, month = 1, year = 1500;
  for (auto _ : state) {
    benchmark::DoNotOptimize(convert(day, month, year));
    // Stopping at 28 keeps the day within every month, February included: 27 gives 28, and 28
    // gives 1.
    day = static_cast<int16_t>(day % 28 + 1);
    month = static_cast<int16_t>(month % 12 + 1);
    year = static_cast<int16_t>(year == 9999 ? 1500 : year + 1);
  }
}

void DayNumberFromDateCall(benchmark::State& state) {
  // CalendarDate is declared year first, so the lambda turns the walk's day, month, year round.
  DayNumberCalls(state, [](int16_t d, int16_t m, int16_t y) { return DayNumberFromDate({y, m, d}); });
}

void DefiningDayNumberCall(benchmark::State& state) { DayNumberCalls(state, defining::DayNumberFromDate); }

// Repeats the walk of DayNumberCalls in int; the two must step alike for their times to compare.
void IntegerDayNumberCall(benchmark::State& state) {
  int day = 1, month = 1, year = 1500;
  for (auto _ : state) {
    benchmark::DoNotOptimize(IntegerDayNumber(day, month, year));
    day = day % 28 + 1;
    month = month % 12 + 1;
    year = year == 9999 ? 1500 : year + 1;
  }
}

template <typename Convert>
void DateCalls(benchmark::State& state, Convert convert) {
  DayNumber n = kFirstDayNumber;
  for (auto _ : state) {
    benchmark::DoNotOptimize(convert(n));
    // Tested before adding, so n stays within the domain: 5365262 still steps to 5373181, which
    // then wraps. The walk holds 393 numbers, the first four below 2299161 and so on the Julian
    // branch.
    n = n >= kLastDayNumber - 7919 ? kFirstDayNumber : n + 7919;
  }
}

void DateFromDayNumberCall(benchmark::State& state) {
  DateCalls(state, [](DayNumber n) { return DateFromDayNumber(n); });
}

void DefiningDateCall(benchmark::State& state) { DateCalls(state, defining::DateFromDayNumber); }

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
      // The sum depends on both conversions for each number, and handing it to DoNotOptimize keeps
      // the loop from being dropped.
      mismatches += toNumber(d.day, d.month, d.year) != n;
    }
    benchmark::DoNotOptimize(mismatches);
  }
  // Both ends count, hence the + 1: 3104552 numbers a pass. The library's iteration count is 64
  // bits wide, so the product does not overflow after some 690 passes.
  state.SetItemsProcessed(state.iterations() * (kLastDayNumber - kFirstDayNumber + 1));
}

void WholeDomainRoundTrip(benchmark::State& state) {
  RoundTrip(state, [](DayNumber n) { return DateFromDayNumber(n); },
            [](int16_t d, int16_t m, int16_t y) { return DayNumberFromDate({y, m, d}); });
}

void DefiningWholeDomainRoundTrip(benchmark::State& state) {
  RoundTrip(state, defining::DateFromDayNumber, defining::DayNumberFromDate);
}

void IntegerWholeDomainRoundTrip(benchmark::State& state) {
  RoundTrip(state, IntegerDate, IntegerDayNumber);
}

}  // namespace

BENCHMARK(DayNumberFromDateCall);
BENCHMARK(DefiningDayNumberCall);
BENCHMARK(IntegerDayNumberCall);
BENCHMARK(DateFromDayNumberCall);
BENCHMARK(DefiningDateCall);
BENCHMARK(IntegerDateCall);
// One iteration is a pass over some three million numbers, so milliseconds suit it better than the
// default nanoseconds.
BENCHMARK(WholeDomainRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(DefiningWholeDomainRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(IntegerWholeDomainRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
