// The date-to-day-number program's one run: options, date texts, conversion, result line.
#include "date-to-daynumber/prendiva.h"

#include "calendar/calendar.h"
#include "frame/frame.h"
#include "platform/platform.h"

namespace prendiva {
namespace {

struct DateTexts {
  Text day;
  Text month;
  Text year;
};

struct Range {
  int32_t lowest;
  int32_t highest;
};

constexpr Range kDayRange = {1, 31};
constexpr Range kMonthRange = {1, 12};
constexpr Range kYearRange = {1500, 9999};

// Today's fields as texts live as long as the run.
NumberText todayDay, todayMonth, todayYear;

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

DateTexts GatherDateTexts() {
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
  if (count == 0) {
    const platform::LocalDate today = platform::Today();
    todayDay = DecimalText(today.day);
    todayMonth = DecimalText(today.month);
    todayYear = DecimalText(today.year);
    texts = DateTexts{todayDay.text(), todayMonth.text(), todayYear.text()};
  }
  return texts;
}

// The value of one date text, or the end of the run with its error line.
int16_t ConvertDateText(Text text, Range range) {
  const ParsedNumber number = ParseNumber(text);
  if (number.errorPosition > 0) {
    WriteText(Literal("Error in value: "));
    WriteLine(text);
    EndProgram(0);
  }
  if (number.value < range.lowest || number.value > range.highest) {
    WriteText(Literal("Out of range: "));
    WriteLine(text);
    EndProgram(0);
  }
  return static_cast<int16_t>(number.value);
}

DayNumber ConvertDateTexts(const DateTexts& texts) {
  const int16_t day = ConvertDateText(texts.day, kDayRange);
  const int16_t month = ConvertDateText(texts.month, kMonthRange);
  const int16_t year = ConvertDateText(texts.year, kYearRange);
  return DayNumberFromDate(day, month, year);
}

void WriteDayNumber(DayNumber dayNumber, bool setMode) {
  if (setMode) WriteText(Literal("@set datenum_="));
  WriteNumber(dayNumber);
  WriteLine();
}

}  // namespace

void Run() {
  const Options options = ScanOptions(ShowUsage);
  if (options.helpWanted) {
    ShowHelp();
    EndProgram(0);
  }
  if (options.versionWanted) {
    ShowVersion(Literal("prendiva"));
    EndProgram(0);
  }
  const DayNumber dayNumber = ConvertDateTexts(GatherDateTexts());
  WriteDayNumber(dayNumber, options.setMode);
  EndProgram(0);
}

}  // namespace prendiva
