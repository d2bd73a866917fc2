// The day-number-to-date program's one run: options, day number, date lines.
#include "daynumber-to-date/selkomar.h"

#include "calendar/calendar.h"
#include "frame/file_mode.h"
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
  WriteLongOptionLines(Literal(
      "With --file=FILE converts each line of FILE, a day number, into a line with its\n"
      "date as YYYYMMDD, an empty line and a message for a wrong line; FILE - is\n"
      "standard input.\n"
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

// value's last `count` decimal digits, zeros in front, into at[0, count).
void PutDigits(char* at, int32_t value, int count) {
  while (count-- > 0) {
    at[count] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

// The number read and checked as on the command line; the date as it writes YYYYMMDD, whose year has
// four digits throughout the domain.
Text ConvertLine(Text line, char* answer, size_t* size) {
  Text field;
  if (SplitAtBlanks(line, &field, 1) != 1) return Literal("not a day number");
  const ParsedNumber number = ParseNumber(field);
  if (number.errorPosition > 0) return Literal("not a day number");
  if (number.value < kFirstDayNumber || number.value > kLastDayNumber) return Literal("day number out of range");
  const CalendarDate date = DateFromDayNumber(number.value);
  PutDigits(answer, date.year, 4);
  PutDigits(answer + 4, date.month, 2);
  PutDigits(answer + 6, date.day, 2);
  *size = 8;
  return Text{nullptr, 0};
}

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
