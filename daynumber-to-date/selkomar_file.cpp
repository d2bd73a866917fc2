// SELKOMAR's --file mode: its name in messages, its line converter and its lines in the help; built
// only where the platform reads long options, so that the other platforms carry none of it.
#include "calendar/calendar.h"
#include "daynumber-to-date/selkomar.h"
#include "frame/frame.h"

namespace selkomar {
namespace {

// The number read and checked as on the command line; the date as it writes YYYYMMDD, whose year has
// four digits throughout the domain.
Text ConvertLine(Text line, char* answer, size_t* size) {
  Text field;
  if (SplitAtBlanks(line, &field, 1) != 1) return Literal("not a day number");
  const ParsedNumber number = ParseNumber(field);
  if (number.errorPosition > 0) return Literal("not a day number");
  if (number.value < kFirstDayNumber || number.value > kLastDayNumber) return Literal("day number out of range");
  const CalendarDate date = DateFromDayNumber(number.value);
  PutDigits(answer, static_cast<uint32_t>(date.year), 4);
  PutDigits(answer + 4, static_cast<uint32_t>(date.month), 2);
  PutDigits(answer + 6, static_cast<uint32_t>(date.day), 2);
  *size = 8;
  return Text{nullptr, 0};
}

}  // namespace

FileProgram FileMode() {
  return FileProgram{Literal("selkomar"), ConvertLine,
                     Literal("With --file=FILE converts each line of FILE, a day number, into a line with its\n"
                             "date as YYYYMMDD, an empty line and a message for a wrong line; FILE - is\n"
                             "standard input.\n"
                             "\n")};
}

}  // namespace selkomar
