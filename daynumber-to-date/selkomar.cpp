// The day-number-to-date program's one run: options, day number, date lines.
#include "daynumber-to-date/selkomar.h"

#include "calendar/calendar.h"
#include "frame/frame.h"
#include "platform/platform.h"

namespace selkomar {
namespace {

void ShowUsage() {
  WriteDrawingLine(Literal("Usage: SELKOMAR JulianDateNumber [/set] [/?]"));
  WriteDrawingLine(Literal("                      include @set \xC4\xD9     \xB3 "));
  WriteDrawingLine(Literal("                                    Help \xC4\xD9 "));
}

void ShowHelp() {
  ShowHelpHead(Literal("SELKOMAR"), ShowUsage);
  WriteLine(Literal("Returns the local Gregorian date for a Chronological Julian Date Number."));
  WriteLine();
  WriteLine(Literal("With /set returns:"));
  WriteLine(Literal("  @set dd_=day"));
  WriteLine(Literal("  @set ddpad_=day zero-padded"));
  WriteLine(Literal("  @set mm_=month"));
  WriteLine(Literal("  @set mmpad_=month zero-padded"));
  WriteLine(Literal("  @set yyyy_=year with four digits"));
  WriteLine(Literal("else returns (zero-padded)"));
  WriteLine(Literal("  YYYYMMDD"));
  WriteLine();
  WriteLine(Literal("With no parameters, returns this help. With only /set given"));
  WriteLine(Literal("returns the current date variables."));
  WriteLine();
  WriteLine(ExamplesLine());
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
  struct SetLine {
    Text prefix;
    int16_t value;
    bool padded;
  };
  const SetLine lines[] = {
      {Literal("@set dd_="), date.day, false},      {Literal("@set ddpad_="), date.day, true},
      {Literal("@set mm_="), date.month, false},    {Literal("@set mmpad_="), date.month, true},
      {Literal("@set yyyy_="), date.year, false},
  };
  for (const SetLine& line : lines) {
    WriteText(line.prefix);
    if (line.padded) {
      WritePadded(line.value);
    } else {
      WriteNumber(line.value);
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
  WriteDate(GetDayNumber(options.setMode), options.setMode);
  EndProgram(0);
}

}  // namespace selkomar
