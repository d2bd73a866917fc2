// The --file mode in-process on the fake platform: the table of input files, reads of every size,
// failing reads and writes, breaks in reads and writes, and held output passed on in whole lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "date-to-daynumber/prendiva.h"
#include "daynumber-to-date/selkomar.h"
#include "frame/file_mode.h"
#include "frame/line_reader.h"
#include "tests/fake_platform.h"
#include "tests/file_cases.h"

namespace {

using file_cases::PrendivaEntry;
using file_cases::SelkomarEntry;

fake::Program EntryOf(const std::string& program) { return program == "prendiva" ? PrendivaEntry : SelkomarEntry; }

const std::string kName = "in put.txt";

// A POSIX platform serving the case's input.
fake::Setup SetupOf(const file_cases::Case& c) {
  fake::Setup setup;
  for (const std::string& argument : c.arguments) setup.pieces.push_back(file_cases::WithName(argument, kName));
  setup.lineEnd = platform::LineEnd::kLf;
  setup.drawing = platform::Drawing::kUtf8;
  setup.longOptions = true;
  setup.holdBack = true;
  setup.input = c.bytes;
  if (c.input == file_cases::Input::kMissing) setup.openError = 2;
  if (c.input == file_cases::Input::kFolder) {
    setup.failReadAfterBytes = 0;
    setup.readError = 21;
  }
  return setup;
}

// Every case with reads of every size that matters: a byte, an odd few, about a line, the buffer's.
TEST(FileMode, CaseTable) {
  for (const file_cases::Case& c : file_cases::Table()) {
    for (const bool holdBack : {true, false}) {
      for (const size_t chunk : {size_t{0}, size_t{1}, size_t{7}, size_t{256}, size_t{257}}) {
        fake::Setup setup = SetupOf(c);
        setup.holdBack = holdBack;
        setup.readChunk = chunk;
        const fake::Outcome outcome = fake::Run(EntryOf(c.program), setup);
        const std::string where = c.program + ": " + c.what + ", reads of " + std::to_string(chunk);
        ASSERT_EQ(outcome.output, c.output) << where;
        ASSERT_EQ(outcome.errors, file_cases::WithName(c.errors, kName)) << where;
        ASSERT_EQ(outcome.status, c.status) << where;
        const bool opens = c.input != file_cases::Input::kStandardInput && c.status != 2;
        if (opens) EXPECT_EQ(outcome.opened, kName) << where;
        if (c.input == file_cases::Input::kStandardInput) EXPECT_EQ(outcome.opened, "") << where;
      }
    }
  }
}

// Without long options (DOS, Windows) --file is a positional argument as before: one, so the help.
TEST(FileMode, NotReadWithoutLongOptions) {
  fake::Setup setup;
  setup.pieces = {"--file=dates.txt"};
  setup.input = "25 1 2009\n";
  const fake::Outcome outcome = fake::Run(PrendivaEntry, setup);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output.rfind("PRENDIVA, batch tool.", 0), 0u);
  EXPECT_EQ(outcome.reads, 0);
}

std::string Lines(long first, long count, bool dates) {
  std::string text;
  for (long n = first; n < first + count; ++n) {
    text += dates ? std::to_string(n % 28 + 1) + " " + std::to_string(n % 12 + 1) + " " + std::to_string(1500 + n % 8500)
                  : std::to_string(n);
    text += '\n';
  }
  return text;
}

// Many lines into held output, a wrong one now and then so that the texts vary in size: every write
// ends at a line end, and the output is each line's answer.
TEST(FileMode, HeldOutputGoesInWholeLines) {
  fake::Setup setup;
  setup.pieces = {"--file", "-"};
  setup.lineEnd = platform::LineEnd::kLf;
  setup.longOptions = true;
  setup.holdBack = true;
  size_t wrong = 0;
  for (long n = 0; n < 20000; ++n) {
    const bool isWrong = n * 7919 % 101 < 3;  // at uneven gaps
    wrong += isWrong;
    setup.input += isWrong ? "x\n" : std::to_string(2454857 + n) + "\n";
  }
  const fake::Outcome outcome = fake::Run(SelkomarEntry, setup);
  ASSERT_EQ(outcome.status, 1);
  ASSERT_EQ(outcome.output.size(), 20000 * 9 - wrong * 8);
  EXPECT_GT(outcome.writes, 20);
  size_t at = 0;
  for (const size_t size : outcome.writeSizes) {
    at += size;
    ASSERT_EQ(outcome.output[at - 1], '\n') << "a write ending at byte " << at;
  }
}

fake::Setup ManyDates() {
  fake::Setup setup;
  setup.pieces = {"--file=dates"};
  setup.lineEnd = platform::LineEnd::kLf;
  setup.longOptions = true;
  setup.holdBack = true;
  setup.input = Lines(0, 9000, true) + "x\n" + Lines(9000, 9000, true);
  setup.readChunk = 1000;  // each read takes exactly this many bytes, as the reader leaves more room
  return setup;
}

bool IsPrefix(const std::string& prefix, const std::string& whole) { return whole.compare(0, prefix.size(), prefix) == 0; }
bool WholeLines(const std::string& text) { return text.empty() || text.back() == '\n'; }

// A read that fails part way: the message and status 2, after every line read whole before it.
TEST(FileMode, FailedReadPassesOnWhatWasConverted) {
  const fake::Setup normalSetup = ManyDates();
  const fake::Outcome normal = fake::Run(PrendivaEntry, normalSetup);
  ASSERT_EQ(normal.status, 1);
  for (const long bytes : {0L, 1L, 10L, 4096L, 32768L, 32769L, 100000L, static_cast<long>(normalSetup.input.size())}) {
    fake::Setup setup = ManyDates();
    setup.failReadAfterBytes = bytes;
    const fake::Outcome outcome = fake::Run(PrendivaEntry, setup);
    EXPECT_EQ(outcome.status, 2) << bytes;
    const std::string read = setup.input.substr(0, static_cast<size_t>(bytes));
    const size_t wholeLines = static_cast<size_t>(std::count(read.begin(), read.end(), '\n'));
    EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), static_cast<long>(wholeLines)) << bytes;
    EXPECT_TRUE(IsPrefix(outcome.output, normal.output)) << bytes;
    const std::string message = "prendiva: dates: Input/output error\n";
    EXPECT_EQ(outcome.errors.substr(outcome.errors.size() - message.size()), message) << bytes;
  }
}

// A failing output at every point of a run's output: a prefix of it and the error's status.
TEST(FileMode, FailedWriteAtEveryByte) {
  fake::Setup base;
  base.pieces = {"--file=dates"};
  base.lineEnd = platform::LineEnd::kLf;
  base.longOptions = true;
  base.input = "25 1 2009\nx\n1 1 1500\n31 12 9999";
  const std::string normal = fake::Run(PrendivaEntry, base).output;
  for (const bool holdBack : {false, true}) {
    for (size_t n = 0; n < normal.size(); ++n) {
      fake::Setup setup = base;
      setup.holdBack = holdBack;
      setup.failAfterBytes = static_cast<long>(n);
      setup.failError = 32;
      const fake::Outcome outcome = fake::Run(PrendivaEntry, setup);
      ASSERT_EQ(outcome.status, 32) << n;
      ASSERT_EQ(outcome.output, normal.substr(0, n)) << n;
    }
  }
}

// A break in any read or any write of a long run: a prefix of whole lines, each once, then the end.
TEST(FileMode, BreakInAReadOrAWrite) {
  const fake::Outcome normal = fake::Run(PrendivaEntry, ManyDates());
  for (const bool inRead : {true, false}) {
    for (long k = 0;; ++k) {
      fake::Setup setup = ManyDates();
      (inRead ? setup.breaksInRead : setup.breaksInWrite) = {k};
      const fake::Outcome outcome = fake::Run(PrendivaEntry, setup);
      if (outcome.status != 255) {
        EXPECT_EQ(outcome.output, normal.output);
        EXPECT_GT(k, 3);
        break;
      }
      // A break in a read finds every line read before it answered and passed on.
      if (inRead) {
        const std::string read = setup.input.substr(0, static_cast<size_t>(k) * setup.readChunk);
        EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'),
                  std::count(read.begin(), read.end(), '\n'))
            << "read " << k;
      }
      ASSERT_TRUE(IsPrefix(outcome.output, normal.output)) << (inRead ? "read " : "write ") << k;
      ASSERT_TRUE(WholeLines(outcome.output)) << (inRead ? "read " : "write ") << k;
      // A break ends the run once what is held is passed on: in a write, with that write's text.
      if (!inRead) EXPECT_GT(outcome.output.size(), 0u) << k;
    }
  }
}

// A message of any length is one line: cut short, it still ends with its line end.
TEST(FileMode, LongMessagesEndTheirLine) {
  fake::Setup setup;
  setup.lineEnd = platform::LineEnd::kLf;
  setup.longOptions = true;
  for (const std::vector<std::string>& pieces :
       {std::vector<std::string>{"--file=x", std::string(100000, 'y')}, {"--file=" + std::string(100000, 'n')}}) {
    setup.pieces = pieces;
    setup.openError = 2;
    const fake::Outcome outcome = fake::Run(PrendivaEntry, setup);
    EXPECT_EQ(outcome.status, 2);
    const std::string first = outcome.errors.substr(0, outcome.errors.find('\n') + 1);
    EXPECT_EQ(first.size(), 511u);  // 510 bytes of message and the LF
    EXPECT_EQ(first.back(), '\n');
  }
}

TEST(SplitAtBlanks, Table) {
  const struct {
    const char* line;
    size_t capacity;
    size_t count;
    std::vector<std::string> fields;
  } rows[] = {
      {"", 3, 0, {}},
      {" \t ", 3, 0, {}},
      {"a", 3, 1, {"a"}},
      {"\ta  b\t c ", 3, 3, {"a", "b", "c"}},
      {"a b c d", 3, 4, {"a", "b", "c"}},
      {"a\rb\vc", 3, 1, {"a\rb\vc"}},
      {"a b", 1, 2, {"a"}},
  };
  for (const auto& row : rows) {
    Text fields[3];
    const size_t count = SplitAtBlanks(Text{row.line, std::char_traits<char>::length(row.line)}, fields, row.capacity);
    EXPECT_EQ(count, row.count) << row.line;
    for (size_t i = 0; i < row.fields.size(); ++i) EXPECT_EQ(std::string(fields[i].bytes, fields[i].size), row.fields[i]) << row.line;
  }
}

}  // namespace
