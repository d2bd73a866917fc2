// The day-number-to-date program's one run: options, day number, date lines.
#include "daynumber-to-date/selkomar.h"

#include "calendar/calendar.h"
#include "frame/frame.h"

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
  const LocalDate today = TodaysDate();
  if (today.year < 1 || today.year > 32767) ExitWith(kOutOfBounds);
  return DayNumberFromDate(CalendarDate{static_cast<int16_t>(today.year), static_cast<int16_t>(today.month),
                                        static_cast<int16_t>(today.day)});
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

// One "@set" line of the date: the variable's name and value, plain or zero-padded. The prefix's
// size is a byte, so that a row takes two words on 32-bit platforms.
enum class Field : uint8_t { kDay, kMonth, kYear };  // as WriteDate orders fields[]
struct SetLine {
  template <size_t N>
  constexpr SetLine(const char (&text)[N], Field shown, bool zeroPadded)
      : prefix(text), prefixSize(N - 1), field(shown), padded(zeroPadded) {
    static_assert(N - 1 <= UINT8_MAX, "a prefix's size fits its byte");
  }
  const char* prefix;
  uint8_t prefixSize;
  Field field;
  bool padded;
};
constexpr SetLine kSetLines[] = {
    {"@set dd_=", Field::kDay, false},  {"@set ddpad_=", Field::kDay, true},
    {"@set mm_=", Field::kMonth, false}, {"@set mmpad_=", Field::kMonth, true},
    {"@set yyyy_=", Field::kYear, false},
};

void WriteDate(DayNumber dayNumber, bool setMode) {
  const CalendarDate date = DateFromDayNumber(dayNumber);
  if (!setMode) {
    WriteNumber(date.year);
    WritePadded(date.month);
    WritePadded(date.day);
    WriteLine();
    return;
  }
  const int16_t fields[] = {date.day, date.month, date.year};
  for (const SetLine& line : kSetLines) {
    WriteText(Text{line.prefix, line.prefixSize});
    const int16_t value = fields[static_cast<uint8_t>(line.field)];
    if (line.padded) {
      WritePadded(value);
    } else {
      WriteNumber(value);
    }
    WriteLine();
  }
}

}  // namespace

void Run() {
  Options options = ScanOptions(ShowUsage);
  if (!HasArguments()) options.helpWanted = true;
  if (options.versionWanted) {
    ShowVersion(Literal("selkomar"));
    EndProgram(0);
  }
  if (options.helpWanted) {
    ShowHelp();
    EndProgram(0);
  }
  WriteDate(GetDayNumber(options.setMode), options.setMode);
  EndProgram(0);
}

}  // namespace selkomar
