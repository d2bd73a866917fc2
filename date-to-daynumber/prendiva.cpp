// The date-to-day-number program's one run: options, date texts, conversion, result line.
#include "date-to-daynumber/prendiva.h"

#include "calendar/calendar.h"
#include "frame/frame.h"

namespace prendiva {
namespace {

struct DateTexts {
  Text day;
  Text month;
  Text year;
};

void ShowUsage() {
  WriteDrawingLines(Literal(
      "Usage: PRENDIVA DD MM YYYY [/set] [/?]\n"
      "               include @set \xC4\xD9      \xB3\n"
      "                              Help \xC4\xD9\n"));
}

void ShowHelp() {
  ShowHelpHead(Literal("PRENDIVA"), ShowUsage);
  WriteLines(Literal(
      "Calculates the Chronological Julian Date Number for a local Gregorian date.\n"
      "If no date is given, uses today's date.\n"
      "\n"));
  WriteExamplesLine();
  WriteLines(Literal(
      "\n"
      "Note: No extensive validity checking of the date entered is performed.\n"
      "Save for trivial errors entering a valid date is up to the user.\n"
      "\n"));
}

[[noreturn]] void ExitWith(Text message, Text value) {
  WriteText(message);
  WriteLine(value);
  EndProgram(0);
}

// The value of one date text, or the end of the run with its error line.
int16_t ConvertDateText(Text text, Range range) {
  const ParsedNumber number = ParseNumber(text);
  if (number.errorPosition > 0) ExitWith(Literal("Error in value: "), text);
  if (!InRange(number.value, range)) ExitWith(Literal("Out of range: "), text);
  return static_cast<int16_t>(number.value);
}

// A field of today's date is checked as a typed one is, and shown in decimal where it is out of range.
int16_t CheckTodaysField(int32_t value, Range range) {
  if (!InRange(value, range)) {
    WriteText(Literal("Out of range: "));
    WriteNumber(value);
    WriteLine();
    EndProgram(0);
  }
  return static_cast<int16_t>(value);
}

// The date to convert, from the first three positional arguments or else today's; fields are
// checked day first, then month, then year.
CalendarDate ReadDate() {
  DateTexts texts = {};
  Text* const slots[] = {&texts.day, &texts.month, &texts.year};
  size_t count = 0;
  ArgumentWalk walk;
  Text argument;
  // From the fourth on, positional arguments are passed over unread.
  while (count < 3 && NextPositional(&walk, &argument)) *slots[count++] = argument;
  if (count == 1 || count == 2) {
    ShowHelp();
    EndProgram(0);
  }
  CalendarDate date;
  if (count == 0) {
    const LocalDate today = TodaysDate();
    date.day = CheckTodaysField(today.day, kDayRange);
    date.month = CheckTodaysField(today.month, kMonthRange);
    date.year = CheckTodaysField(today.year, kYearRange);
  } else {
    date.day = ConvertDateText(texts.day, kDayRange);
    date.month = ConvertDateText(texts.month, kMonthRange);
    date.year = ConvertDateText(texts.year, kYearRange);
  }
  return date;
}

void WriteDayNumber(DayNumber dayNumber, bool setMode) {
  if (setMode) WriteText(Literal("@set datenum_="));
  WriteNumber(dayNumber);
  WriteLine();
}

}  // namespace

void Run() {
  const Options options = ScanOptions(ShowUsage);
  if (options.versionWanted) {
    ShowVersion(Literal("prendiva"));
    EndProgram(0);
  }
  if (options.helpWanted) {
    ShowHelp();
    EndProgram(0);
  }
  const DayNumber dayNumber = DayNumberFromDate(ReadDate());
  WriteDayNumber(dayNumber, options.setMode);
  EndProgram(0);
}

}  // namespace prendiva
