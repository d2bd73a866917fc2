// The day-number-to-date program's one run: options, day number, date lines.
#include "daynumber-to-date/selkomar.h"

#include "calendar/calendar.h"
#include "frame/frame.h"
#include "platform/platform.h"

namespace selkomar {
namespace {

void ShowUsage() {
  WriteDrawingLines(Literal(
      "Usage: SELKOMAR JulianDateNumber [/set] [/?]\n"
      "                      include @set \xC4\xD9     \xB3 \n"
      "                                    Help \xC4\xD9 \n"));
}

void ShowHelp() {
  ShowHelpHead(Literal("SELKOMAR"), ShowUsage);
  WriteLines(Literal(
      "Returns the local Gregorian date for a Chronological Julian Date Number.\n"
      "\n"
      "With /set returns:\n"
      "  @set dd_=day\n"
      "  @set ddpad_=day zero-padded\n"
      "  @set mm_=month\n"
      "  @set mmpad_=month zero-padded\n"
      "  @set yyyy_=year with four digits\n"
      "else returns (zero-padded)\n"
      "  YYYYMMDD\n"
      "\n"
      "With no parameters, returns this help. With only /set given\n"
      "returns the current date variables.\n"
      "\n"));
  WriteExamplesLine();
}

[[noreturn]] void ExitWith(Text message) {
  WriteLine(message);
  EndProgram(0);
}

constexpr Text kOutOfBounds = Literal("Julian date number far out of bounds");

// Today's day number; a year the 16-bit calendar fields cannot hold is not narrowed into one.
DayNumber TodaysDayNumber() {
  const platform::LocalDate today = platform::Today();
  if (today.year < 1 || today.year > 32767) ExitWith(kOutOfBounds);
  return DayNumberFromDate(static_cast<int16_t>(today.day), static_cast<int16_t>(today.month),
                           static_cast<int16_t>(today.year));
}

DayNumber GetDayNumber(bool setMode) {
  ArgumentWalk walk;
  Text argument;
  // Only the first positional argument is read; any after it are passed over unread.
  if (NextPositional(&walk, &argument)) {
    const ParsedNumber number = ParseNumber(argument);
    if (number.errorPosition > 0) ExitWith(Literal("Error in the Julian date number input"));
    if (number.value < kFirstDayNumber || number.value > kLastDayNumber) ExitWith(kOutOfBounds);
    return number.value;
  }
  if (!setMode) {
    ShowHelp();
    EndProgram(0);
  }
  return TodaysDayNumber();
}

void WriteDate(DayNumber dayNumber, bool setMode) {
  const CalendarDate date = DateFromDayNumber(dayNumber);
  if (!setMode) {
    WriteNumber(date.year);
    WritePadded(date.month);
    WritePadded(date.day);
    WriteLine();
    return;
  }
  // The padded line of each pair follows its plain one.
  static constexpr Text kPrefixes[] = {Literal("@set dd_="), Literal("@set ddpad_="), Literal("@set mm_="),
                                       Literal("@set mmpad_="), Literal("@set yyyy_=")};
  const int16_t values[] = {date.day, date.day, date.month, date.month, date.year};
  for (int i = 0; i < 5; ++i) {
    WriteText(kPrefixes[i]);
    if (i % 2 == 1) {
      WritePadded(values[i]);
    } else {
      WriteNumber(values[i]);
    }
    WriteLine();
  }
}

}  // namespace

void Run() {
  Options options = ScanOptions(ShowUsage);
  if (!HasArguments()) options.helpWanted = true;
  if (options.helpWanted) {
    ShowHelp();
    EndProgram(0);
  }
  if (options.versionWanted) {
    ShowVersion(Literal("selkomar"));
    EndProgram(0);
  }
  WriteDate(GetDayNumber(options.setMode), options.setMode);
  EndProgram(0);
}

}  // namespace selkomar
