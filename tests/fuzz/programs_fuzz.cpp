// Both programs in-process on any command line and any date: status 0 and exactly the one output
// that the rules give (help, result, error line or invalid-option text); a failing output device
// gives a prefix of it and the error status.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "date-to-daynumber/prendiva.h"
#include "daynumber-to-date/selkomar.h"
#include "frame/frame.h"
#include "tests/fake_platform.h"
#include "tests/reference_calendar.h"

namespace {

// The expected cutting of the command line: bytes up to 32 separate, and so does the end of a
// piece, so {"25 1", "2009"} gives three arguments. No argument is ever empty, which ScanOf relies
// on when it looks at the first byte.
std::vector<std::string> Arguments(const std::vector<std::string>& pieces) {
  std::vector<std::string> arguments;
  for (const std::string& piece : pieces) {
    std::string current;
    // The added blank ends the piece's last argument, which would otherwise be dropped.
    for (const char c : piece + ' ') {
      // Without the cast, bytes from 128 up would be negative where char is signed and would count
      // as separators.
      if (static_cast<unsigned char>(c) > 32) {
        current += c;
      } else if (!current.empty()) {
        arguments.push_back(current);
        current.clear();
      }
    }
  }
  return arguments;
}

std::string Lower(std::string s) {
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  return s;
}

// invalid points into the vector given to ScanOf, so that vector must outlive the Scan.
struct Scan {
  bool setMode = false, helpWanted = false;
  const std::string* invalid = nullptr;
  std::vector<std::string> positional;
};

Scan ScanOf(const std::vector<std::string>& arguments) {
  Scan scan;
  for (const std::string& a : arguments) {
    if (a[0] != '/') {
      scan.positional.push_back(a);
      continue;
    }
    const std::string lowered = Lower(a);
    if (lowered == "/set") {
      scan.setMode = true;
    } else if (lowered == "/?" || lowered == "/h") {
      // The scan goes on after a help option, since an invalid one later on still takes
      // precedence.
      scan.helpWanted = true;
    } else if (scan.invalid == nullptr) {
      scan.invalid = &a;
    }
  }
  return scan;
}

std::string Out(fake::Program program, const std::vector<std::string>& pieces) {
  fake::Setup setup;
  setup.pieces = pieces;
  return fake::Run(program, setup).output;
}

std::string Pad(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// The year is not padded: 25 January 2009 is 20090125 on one line, or five @set lines with day and
// month both plain and padded.
std::string DateLines(CalendarDate d, bool setMode) {
  if (!setMode) return std::to_string(d.year) + Pad(d.month) + Pad(d.day) + "\r\n";
  return "@set dd_=" + std::to_string(d.day) + "\r\n@set ddpad_=" + Pad(d.day) + "\r\n@set mm_=" +
         std::to_string(d.month) + "\r\n@set mmpad_=" + Pad(d.month) + "\r\n@set yyyy_=" + std::to_string(d.year) +
         "\r\n";
}

std::string InvalidOptionText(const std::string& usageRun, const std::string& argument) {
  return usageRun + "Invalid parameter " + argument + "\r\n\a";
}

// The order of the tests is the order of precedence: an invalid option, then help, then the
// numbers. No positional argument means today, one or two mean help, and from the fourth on they
// are ignored.
std::string ExpectedPrendiva(const Scan& scan, LocalDate today, const std::string& help,
                             const std::string& usageRun) {
  if (scan.invalid != nullptr) return InvalidOptionText(usageRun, *scan.invalid);
  if (scan.helpWanted || scan.positional.size() == 1 || scan.positional.size() == 2) return help;
  std::vector<std::string> texts(scan.positional.begin(), scan.positional.end());
  if (texts.empty()) texts = {std::to_string(today.day), std::to_string(today.month), std::to_string(today.year)};
  const int32_t lowest[] = {1, 1, 1500}, highest[] = {31, 12, 9999};
  int32_t values[3];
  // Each value is read and checked before the next is looked at, so the first bad one decides the
  // message. Today's date takes the same path: a clock in the year 20000 gives "Out of range:
  // 20000".
  for (int i = 0; i < 3; ++i) {
    const ParsedNumber n = ParseNumber(Text{texts[i].data(), texts[i].size()});
    if (n.errorPosition != 0) return "Error in value: " + texts[i] + "\r\n";
    if (n.value < lowest[i] || n.value > highest[i]) return "Out of range: " + texts[i] + "\r\n";
    values[i] = n.value;
  }
  const int32_t number = reference::DayNumber(values[0], values[1], values[2]);
  return (scan.setMode ? "@set datenum_=" : "") + std::to_string(number) + "\r\n";
}

// anyArgument tells an empty command line, which gets help, from a lone "/set", which gets today's
// date. Positional arguments after the first are ignored.
std::string ExpectedSelkomar(const Scan& scan, bool anyArgument, LocalDate today, const std::string& help,
                             const std::string& usageRun) {
  if (scan.invalid != nullptr) return InvalidOptionText(usageRun, *scan.invalid);
  if (!anyArgument || scan.helpWanted) return help;
  if (!scan.positional.empty()) {
    const std::string& text = scan.positional[0];
    const ParsedNumber n = ParseNumber(Text{text.data(), text.size()});
    if (n.errorPosition != 0) return "Error in the Julian date number input\r\n";
    if (n.value < kFirstDayNumber || n.value > kLastDayNumber) return "Julian date number far out of bounds\r\n";
    return DateLines(reference::Date(n.value), scan.setMode);
  }
  if (!scan.setMode) return help;
  // This range makes the casts to int16_t below keep the year's value.
  if (today.year < 1 || today.year > 32767) return "Julian date number far out of bounds\r\n";
  return DateLines(CalendarDate{static_cast<int16_t>(today.year), static_cast<int16_t>(today.month),
                                static_cast<int16_t>(today.day)},
                   true);
}

}  // namespace

// The first eight bytes steer the run: flags in byte 0 (program, held output, failing output), the
// year in 1 to 4, month, day, and the byte count before a failure. What follows is the command
// line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Help texts are taken from the programs once, by a plain run, and then serve as the expected
  // text for later inputs.
  static const std::string helps[] = {Out(prendiva::Run, {"/?"}), Out(selkomar::Run, {"/?"})};
  // The invalid-option text up to its "Invalid parameter " line.
  static const size_t kReport = sizeof "Invalid parameter /-\r\n\a" - 1;
  static const std::string invalid[] = {Out(prendiva::Run, {"/-"}), Out(selkomar::Run, {"/-"})};
  // Cutting the report line off by its length leaves what comes before it, to which
  // InvalidOptionText adds the line for another argument.
  static const std::string usages[] = {invalid[0].substr(0, invalid[0].size() - kReport),
                                       invalid[1].substr(0, invalid[1].size() - kReport)};
  // Zeros stand in for bytes that a short input lacks, so an empty one means prendiva on 1 January
  // of year 0 with no failure.
  uint8_t head[8] = {};
  memcpy(head, data, size < sizeof head ? size : sizeof head);
  const bool isSelkomar = head[0] & 1;
  int32_t year;
  memcpy(&year, head + 1, sizeof year);
  // Any year at all, but a month and day that exist, as a system clock gives them.
  const int month = 1 + head[5] % 12;
  int day = 1 + head[6] % reference::MonthLength(month, year);
  // The Gregorian reform skipped 5 to 14 October 1582, so those days become the 4th.
  if (year == 1582 && month == 10 && day > 4 && day < 15) day = 4;

  fake::Setup setup;
  setup.today = LocalDate{year, month, day};
  setup.holdBack = head[0] & 2;
  const bool failing = head[0] & 4;
  if (failing) setup.failAfterBytes = head[7];
  if (size > sizeof head) {
    std::string rest(reinterpret_cast<const char*>(data) + sizeof head, size - sizeof head);
    // A NUL ends a piece, as it can't occur inside an argument. Two in a row give an empty piece,
    // and so does one at the very end.
    for (size_t start = 0;;) {
      const size_t end = rest.find('\0', start);
      setup.pieces.push_back(rest.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }

  const std::vector<std::string> arguments = Arguments(setup.pieces);
  const Scan scan = ScanOf(arguments);
  const std::string expected =
      isSelkomar ? ExpectedSelkomar(scan, !arguments.empty(), setup.today, helps[1], usages[1])
                 : ExpectedPrendiva(scan, setup.today, helps[0], usages[0]);
  const fake::Outcome outcome = fake::Run(isSelkomar ? selkomar::Run : prendiva::Run, setup);
  // The device fails when a byte beyond the limit is written, so an output of exactly
  // failAfterBytes bytes still has to succeed with status 0.
  if (failing && expected.size() > static_cast<size_t>(setup.failAfterBytes)) {
    if (outcome.status != setup.failError) __builtin_trap();
    if (outcome.output != expected.substr(0, static_cast<size_t>(setup.failAfterBytes))) __builtin_trap();
  } else {
    // Error messages and invalid options end with status 0 as well, so the output is what tells
    // them apart.
    if (outcome.status != 0) __builtin_trap();
    if (outcome.output != expected) __builtin_trap();
  }
  return 0;
}
