// The date-to-day-number program: day, month and year in, the day number out.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "calendar/calendar.h"
#include "frame/file_mode.h"

namespace prendiva {

[[noreturn]] void Run();
// The --file mode, where the platform reads long options: "DD MM YYYY" to its day number, a line each.
FileProgram FileMode();

// What a date's fields may be, on the command line and in a file.
struct Range {
  int32_t lowest;
  int32_t highest;
};
constexpr Range kDayRange = {1, 31};
constexpr Range kMonthRange = {1, 12};
constexpr Range kYearRange = {kFirstYear, kLastYear};
constexpr bool InRange(int32_t value, Range range) { return value >= range.lowest && value <= range.highest; }

}  // namespace prendiva
