// Both programs run in-process on the fake platform: the case table, today's date, failing writes, a break.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "date-to-daynumber/prendiva.h"
#include "daynumber-to-date/selkomar.h"
#include "tests/cases.h"
#include "tests/fake_platform.h"
#include "tests/file_cases.h"

namespace {

fake::Program ProgramNamed(const std::string& name) {
  return name == "prendiva" ? prendiva::Run : selkomar::Run;
}

// As the platform starts the program: with the long options, through the entry that reads --file.
fake::Program EntryNamed(const std::string& name, bool longOptions) {
  if (!longOptions) return ProgramNamed(name);
  return name == "prendiva" ? file_cases::PrendivaEntry : file_cases::SelkomarEntry;
}

// The table once more, each platform's cases with its answers, in the bytes of a code page 437 console
// with CR LF line ends.
TEST(Drivers, CaseTableInCodePage437) {
  const struct {
    const char* platform;
    bool longOptions;
  } platforms[] = {{"posix", true}, {"dos", false}, {"windows", false}};
  for (const auto& row : platforms) {
    for (const cases::Case& c : cases::Load(CASES_FILE, row.platform)) {
      fake::Setup setup;
      setup.pieces = c.arguments;
      setup.examplesPlace = cases::ExamplesPlace(CASES_FILE, row.platform);
      setup.longOptions = row.longOptions;
      const fake::Outcome outcome = fake::Run(EntryNamed(c.program, row.longOptions), setup);
      EXPECT_EQ(outcome.output, cases::Render(c, platform::LineEnd::kCrLf, platform::Drawing::kCodePage437))
          << row.platform << ", cases.txt line " << c.line;
      EXPECT_EQ(outcome.status, c.status) << row.platform << ", cases.txt line " << c.line;
    }
  }
}

TEST(Drivers, TodaysDate) {
  const struct {
    LocalDate today;
    fake::Program program;
    const char* tail;
    const char* expected;
  } rows[] = {
      {{2009, 1, 25}, prendiva::Run, "", "2454857\r\n"},
      {{2009, 3, 5}, prendiva::Run, "/set", "@set datenum_=2454896\r\n"},
      {{1500, 1, 1}, prendiva::Run, "", "2268933\r\n"},
      {{9999, 12, 31}, prendiva::Run, "/SET /set", "@set datenum_=5373484\r\n"},
      {{1499, 12, 31}, prendiva::Run, "", "Out of range: 1499\r\n"},
      {{10000, 1, 1}, prendiva::Run, "", "Out of range: 10000\r\n"},
      {{40000, 1, 1}, prendiva::Run, "", "Out of range: 40000\r\n"},
      {{-5, 1, 1}, prendiva::Run, "", "Out of range: -5\r\n"},
      {{INT32_MIN, 1, 1}, prendiva::Run, "", "Out of range: -2147483648\r\n"},
      {{2009, 1, 25}, selkomar::Run, "/set",
       "@set dd_=25\r\n@set ddpad_=25\r\n@set mm_=1\r\n@set mmpad_=01\r\n@set yyyy_=2009\r\n"},
      {{2010, 10, 9}, selkomar::Run, "/set /SET",
       "@set dd_=9\r\n@set ddpad_=09\r\n@set mm_=10\r\n@set mmpad_=10\r\n@set yyyy_=2010\r\n"},
      {{1582, 10, 15}, selkomar::Run, "/set",
       "@set dd_=15\r\n@set ddpad_=15\r\n@set mm_=10\r\n@set mmpad_=10\r\n@set yyyy_=1582\r\n"},
      {{0, 1, 1}, selkomar::Run, "/set", "Julian date number far out of bounds\r\n"},
      {{32768, 1, 1}, selkomar::Run, "/set", "Julian date number far out of bounds\r\n"},
      {{70000, 6, 1}, selkomar::Run, "/set", "Julian date number far out of bounds\r\n"},
      {{-1, 6, 1}, selkomar::Run, "/set", "Julian date number far out of bounds\r\n"},
  };
  for (const auto& row : rows) {
    fake::Setup setup = fake::Tail(row.tail);
    setup.today = row.today;
    const fake::Outcome outcome = fake::Run(row.program, setup);
    EXPECT_EQ(outcome.output, row.expected) << row.today.year << '-' << row.today.month << '-' << row.today.day;
    EXPECT_EQ(outcome.status, 0);
  }
}

// Each program's outputs of every kind, to fail at every byte.
const struct {
  fake::Program program;
  const char* tail;
} kOutputs[] = {
    {prendiva::Run, "25 1 2009 /set"}, {prendiva::Run, "/?"},      {prendiva::Run, "/x"},
    {prendiva::Run, "x 1 2009"},       {selkomar::Run, "2454857 /set"}, {selkomar::Run, ""},
    {selkomar::Run, "/SETX"},          {selkomar::Run, "1"},
};

std::string Normal(fake::Program program, const char* tail) { return fake::Run(program, fake::Tail(tail)).output; }

TEST(FailedWrites, EveryByteOfEveryOutputEndsWithTheErrorNumber) {
  for (const auto& run : kOutputs) {
    const std::string normal = Normal(run.program, run.tail);
    for (const bool holdBack : {false, true}) {
      for (size_t n = 0; n < normal.size(); ++n) {
        fake::Setup setup = fake::Tail(run.tail);
        setup.holdBack = holdBack;
        setup.failAfterBytes = static_cast<long>(n);
        setup.failError = 32;
        const fake::Outcome outcome = fake::Run(run.program, setup);
        ASSERT_EQ(outcome.status, 32) << run.tail << " failing after " << n << " bytes";
        ASSERT_EQ(outcome.output, normal.substr(0, n)) << run.tail << " failing after " << n << " bytes";
      }
    }
  }
}

// When only the one write fails, the run-time error line is what follows what got through.
TEST(FailedWrites, TheRuntimeErrorLineFollows) {
  for (const bool holdBack : {false, true}) {
    fake::Setup setup = fake::Tail("2454857");
    setup.holdBack = holdBack;
    setup.failAfterBytes = 3;
    setup.failError = 101;
    setup.failOnce = true;
    const fake::Outcome outcome = fake::Run(selkomar::Run, setup);
    EXPECT_EQ(outcome.output, "200Runtime error 101 at 12AB:34CD.\r\n");
    EXPECT_EQ(outcome.status, 101);
  }
}

// A break while a write is in flight: at once to a console, after the held bytes to a file.
TEST(Break, InFlightWrite) {
  for (const auto& run : kOutputs) {
    const std::string normal = Normal(run.program, run.tail);
    for (const bool holdBack : {false, true}) {
      long k = 0;
      for (;; ++k) {
        fake::Setup setup = fake::Tail(run.tail);
        setup.holdBack = holdBack;
        setup.breaksInWrite = {k};
        const fake::Outcome outcome = fake::Run(run.program, setup);
        if (outcome.writes <= k) {
          EXPECT_EQ(outcome.output, normal);
          break;
        }
        ASSERT_EQ(outcome.status, 255) << run.tail << " break in write " << k;
        if (holdBack) {
          EXPECT_EQ(outcome.output, normal) << run.tail << " break in write " << k;  // whole and once
        } else {
          EXPECT_EQ(normal.compare(0, outcome.output.size(), outcome.output), 0) << run.tail << " break at " << k;
        }
      }
      EXPECT_EQ(k, holdBack ? 1 : fake::Run(run.program, fake::Tail(run.tail)).writes) << run.tail;
    }
  }
}

// A break between two texts, with nothing in flight: every text before it goes, once, and nothing after.
TEST(Break, BetweenTexts) {
  for (const auto& run : kOutputs) {
    const std::string normal = Normal(run.program, run.tail);
    for (const bool holdBack : {false, true}) {
      size_t previous = 0;
      for (long k = 0;; ++k) {
        fake::Setup setup = fake::Tail(run.tail);
        setup.holdBack = holdBack;
        setup.breakAtLineEnd = k;
        const fake::Outcome outcome = fake::Run(run.program, setup);
        if (outcome.status != 255) {
          EXPECT_EQ(outcome.output, normal) << run.tail;
          break;
        }
        EXPECT_EQ(normal.compare(0, outcome.output.size(), outcome.output), 0) << run.tail << " break at " << k;
        EXPECT_GE(outcome.output.size(), previous) << run.tail << " break at " << k;
        previous = outcome.output.size();
      }
    }
  }
}

// Breaks meeting failing output, a second break, and a break during the run-time error exit. The
// normal output of "selkomar 2454857" is one text "20090125" and one line end.
TEST(Break, WithFailingOutputAndTwice) {
  const std::string line = "Runtime error 032 at 12AB:34CD.\r\n";
  const struct {
    const char* what;
    const char* tail;
    bool holdBack;
    long failAfterBytes;
    uint16_t failError;
    std::vector<long> breaksInWrite;
    long breakAtLineEnd;
    std::string output;
    int status;
  } rows[] = {
      {"held, the output takes nothing", "2454857", true, 0, 0, {0}, -1, "", 255},
      {"held, the output takes part", "2454857", true, 3, 0, {0}, -1, "200", 255},
      {"held, the write fails", "2454857", true, 3, 32, {0}, -1, "200", 255},
      {"direct, the write fails", "2454857", false, 3, 32, {0}, -1, "", 255},
      {"two in one held write", "2454857", true, -1, 0, {0, 0}, -1, "", 255},
      {"a second in the first one's passing on", "2454857", true, -1, 0, {0}, 0, "", 255},
      {"a second when the first was honoured", "2454857 /set", true, -1, 0, {0, 1}, -1,
       "@set dd_=25\r\n@set ddpad_=25\r\n@set mm_=1\r\n@set mmpad_=01\r\n@set yyyy_=2009\r\n", 255},
      {"in the error line's write", "2454857", false, 3, 32, {1}, -1, "200" + line, 32},
      {"twice in the error line's write", "2454857", true, 3, 32, {1, 1}, -1, "200" + line, 32},
      {"as the error exit looks up the line end", "2454857", false, 3, 32, {}, 0, "200" + line, 32},
  };
  for (const auto& row : rows) {
    fake::Setup setup = fake::Tail(row.tail);
    setup.holdBack = row.holdBack;
    setup.failAfterBytes = row.failAfterBytes;
    setup.failError = row.failError;
    setup.failOnce = true;
    setup.breaksInWrite = row.breaksInWrite;
    setup.breakAtLineEnd = row.breakAtLineEnd;
    const fake::Outcome outcome = fake::Run(selkomar::Run, setup);
    EXPECT_EQ(outcome.output, row.output) << row.what;
    EXPECT_EQ(outcome.status, row.status) << row.what;
  }
}

// The error line shows three digits; the status keeps the whole number (Windows' codes reach 1000s).
TEST(FailedWrites, ErrorNumbersOfEveryWidth) {
  const struct {
    uint16_t error;
    const char* shown;
  } rows[] = {{5, "005"}, {101, "101"}, {998, "998"}, {999, "999"}, {1000, "999"}, {1392, "999"}, {65535, "999"}};
  for (const auto& row : rows) {
    fake::Setup setup = fake::Tail("2454857");
    setup.failAfterBytes = 0;
    setup.failError = row.error;
    setup.failOnce = true;
    const fake::Outcome outcome = fake::Run(selkomar::Run, setup);
    EXPECT_EQ(outcome.output, "Runtime error " + std::string(row.shown) + " at 12AB:34CD.\r\n") << row.error;
    EXPECT_EQ(outcome.status, row.error);
  }
}

// The 4 KiB held buffer at its edges: the invalid-option report echoes an argument of any length
// after about 180 bytes of other text, so it fits what is left, fits only an empty buffer, or fits
// no buffer at all. A break in the first write (what is held, passed on before the argument) is
// honoured after the argument, which was handed over before it. A failure of that first write ends
// the run before the argument. Outputs compared whole, shown short.
TEST(HeldOutput, AtTheBuffersEdges) {
  const struct {
    size_t length;
    long writes;
  } rows[] = {{100, 1}, {3900, 1}, {4000, 2}, {4093, 2}, {4094, 3}, {4096, 3}, {4097, 3}, {10000, 3}};
  for (const auto& row : rows) {
    const std::string tail = "/" + std::string(row.length - 1, 'x');
    const std::string normal = Normal(selkomar::Run, tail.c_str());
    fake::Setup setup = fake::Tail(tail);
    setup.holdBack = true;
    const fake::Outcome held = fake::Run(selkomar::Run, setup);
    EXPECT_TRUE(held.output == normal) << row.length << ": " << held.output.size() << " bytes";
    EXPECT_EQ(held.status, 0) << row.length;
    EXPECT_EQ(held.writes, row.writes) << row.length;

    setup.breaksInWrite = {0};
    const fake::Outcome broken = fake::Run(selkomar::Run, setup);
    const size_t handedOver = row.writes > 1 ? normal.size() - 3 : normal.size();  // all but "\r\n\a"
    EXPECT_TRUE(broken.output == normal.substr(0, handedOver)) << row.length << ": " << broken.output.size() << " bytes";
    EXPECT_EQ(broken.status, 255) << row.length;

    setup.breaksInWrite = {};
    setup.failAfterBytes = 5000;
    setup.failError = 101;
    const fake::Outcome full = fake::Run(selkomar::Run, setup);
    EXPECT_EQ(full.status, normal.size() > 5000 ? 101 : 0) << row.length;

    // Only the first write fails: what is held, passed on before the argument or at the end. Its
    // error ends the run there, and the error line follows nothing.
    setup.failAfterBytes = 0;
    setup.failOnce = true;
    const fake::Outcome firstFails = fake::Run(selkomar::Run, setup);
    EXPECT_TRUE(firstFails.output == "Runtime error 101 at 12AB:34CD.\r\n")
        << row.length << ": " << firstFails.output.size() << " bytes";
    EXPECT_EQ(firstFails.status, 101) << row.length;
  }
}

TEST(Drivers, PositionalArgumentsAfterTheDateAreNotRead) {
  fake::Setup setup;
  setup.pieces = {"25", "1", "2009", std::string(100000, 'x'), "/set"};
  EXPECT_EQ(fake::Run(prendiva::Run, setup).output, "@set datenum_=2454857\r\n");
  setup.pieces = {std::string(100000, '9')};
  EXPECT_EQ(fake::Run(selkomar::Run, setup).output, "Error in the Julian date number input\r\n");
}

TEST(Drivers, Utf8DrawingKeepsTheColumns) {
  fake::Setup setup = fake::Tail("/bad");
  setup.drawing = platform::Drawing::kUtf8;
  setup.lineEnd = platform::LineEnd::kLf;
  EXPECT_EQ(fake::Run(selkomar::Run, setup).output,
            "\nUsage: SELKOMAR JulianDateNumber [/set] [/?]\n"
            "                      include @set \u2500\u2518     \u2502 \n"
            "                                    Help \u2500\u2518 \n"
            "\nInvalid parameter /bad\n\a");
}

}  // namespace
