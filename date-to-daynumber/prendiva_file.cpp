// PRENDIVA's --file mode: its name in messages, its line converter and its lines in the help; built
// only where the platform reads long options, so that the other platforms carry none of it.
#include "calendar/calendar.h"
#include "date-to-daynumber/prendiva.h"
#include "frame/frame.h"

namespace prendiva {
namespace {

constexpr Text kNotADate = Literal("not a date as DD MM YYYY");

// The three numbers read and checked as on the command line, but all three read before any is checked.
Text ConvertLine(Text line, char* answer, size_t* size) {
  Text fields[3];
  if (SplitAtBlanks(line, fields, 3) != 3) return kNotADate;
  static constexpr Range kRanges[] = {kDayRange, kMonthRange, kYearRange};
  static constexpr Text kOutOfRange[] = {Literal("day out of range"), Literal("month out of range"),
                                         Literal("year out of range")};
  int32_t values[3];
  for (int i = 0; i < 3; ++i) {
    const ParsedNumber number = ParseNumber(fields[i]);
    if (number.errorPosition > 0) return kNotADate;
    values[i] = number.value;
  }
  for (int i = 0; i < 3; ++i) {
    if (!InRange(values[i], kRanges[i])) return kOutOfRange[i];
  }
  const DayNumber dayNumber = DayNumberFromDate(CalendarDate{static_cast<int16_t>(values[2]),
                                                             static_cast<int16_t>(values[1]),
                                                             static_cast<int16_t>(values[0])});
  static_assert(kFirstDayNumber >= 1000000 && kLastDayNumber <= 9999999, "seven digits throughout the domain");
  PutDigits(answer, static_cast<uint32_t>(dayNumber), 7);
  *size = 7;
  return Text{nullptr, 0};
}

}  // namespace

FileProgram FileMode() {
  return FileProgram{Literal("prendiva"), ConvertLine,
                     Literal("With --file=FILE converts each line of FILE, DD MM YYYY, into a line with its\n"
                             "number, an empty line and a message for a wrong line; FILE - is standard input.\n"
                             "\n")};
}

}  // namespace prendiva
