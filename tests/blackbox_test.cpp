// The built programs as real processes: the case table, today's date, and standard output failing.
#include <fcntl.h>
#include <stdlib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "tests/cases.h"
#include "tests/process.h"

namespace {

using process::Result;
using process::RunCaptured;
using process::RunInto;

class CaseTable : public testing::TestWithParam<cases::Case> {};

TEST_P(CaseTable, ExactBytesAndStatus) {
  const cases::Case& c = GetParam();
  const Result result = RunCaptured(c.program, c.arguments);
  EXPECT_EQ(result.output, cases::Render(c, platform::LineEnd::kLf, platform::Drawing::kUtf8));
  EXPECT_EQ(result.status, c.status);
}

std::vector<cases::Case> PosixCases() {
  std::vector<cases::Case> result;
  for (const cases::Case& c : cases::Load(CASES_FILE)) {
    if (c.onlyOn.empty() || c.onlyOn == "posix") result.push_back(c);
  }
  return result;
}

INSTANTIATE_TEST_SUITE_P(Cases, CaseTable, testing::ValuesIn(PosixCases()),
                         [](const testing::TestParamInfo<cases::Case>& info) { return info.param.Name(); });

CalendarDate LocalToday() {
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  return CalendarDate{static_cast<int16_t>(local.tm_year + 1900), static_cast<int16_t>(local.tm_mon + 1),
                      static_cast<int16_t>(local.tm_mday)};
}

// Around midnight the date may change between the run and the look: one retry covers it.
template <typename Check>
void WithTodaysDate(Check check) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (check(LocalToday())) return;
  }
  ADD_FAILURE() << "the programs disagree with today's local date";
}

void CheckTodaysDate();

TEST(Today, BothProgramsUseTheLocalDate) {
  // The zones 26 hours apart straddle two dates at every moment.
  const char* const saved = getenv("TZ");
  const std::string original = saved != nullptr ? saved : "";
  // Then TZ unset: the system's own zone, /etc/localtime, for the C library of the test and of the programs.
  for (const char* zone : {"", "UTC-14", "UTC+12", "unset"}) {
    if (std::string(zone) == "unset") {
      unsetenv("TZ");
    } else if (*zone != '\0') {
      setenv("TZ", zone, 1);
    }
    tzset();
    SCOPED_TRACE(*zone != '\0' ? zone : "the inherited TZ");
    CheckTodaysDate();
  }
  if (saved != nullptr) {
    setenv("TZ", original.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

void CheckTodaysDate() {
  WithTodaysDate([](CalendarDate today) {
    const std::string n = std::to_string(DayNumberFromDate(today.day, today.month, today.year));
    const auto pad = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    const std::string lines = "@set dd_=" + std::to_string(today.day) + "\n@set ddpad_=" + pad(today.day) +
                              "\n@set mm_=" + std::to_string(today.month) + "\n@set mmpad_=" + pad(today.month) +
                              "\n@set yyyy_=" + std::to_string(today.year) + "\n";
    return RunCaptured("prendiva", {}).output == n + "\n" &&
           RunCaptured("prendiva", {"/set"}).output == "@set datenum_=" + n + "\n" &&
           RunCaptured("selkomar", {"/set"}).output == lines;
  });
}

TEST(FailingOutput, DiskFullIsError101) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  EXPECT_EQ(RunInto("prendiva", {"25", "1", "2009"}, full), 101);
  EXPECT_EQ(RunInto("selkomar", {"/?"}, full), 101);
  close(full);
}

TEST(FailingOutput, ClosedOutputIsError9) {
  EXPECT_EQ(RunInto("prendiva", {"25", "1", "2009"}, -1), 9);
  EXPECT_EQ(RunInto("selkomar", {"2454857", "/set"}, -1), 9);
}

TEST(FailingOutput, BrokenPipeIsError32NotDeathBySignal) {
  for (const char* program : {"prendiva", "selkomar"}) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    close(pipeFds[0]);
    EXPECT_EQ(RunInto(program, {"/?"}, pipeFds[1]), 32) << program;
    close(pipeFds[1]);
  }
}

// The system call a process is blocked in, from /proc: 1 is write(2) on x86-64.
bool BlockedInWrite(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  int number = -1;
  syscall >> number;
  return number == SYS_write;
}

// The break while the program is blocked on a full pipe: status 255, and the held output still goes.
TEST(Break, WhileBlockedOnAFullPipe) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
  const std::string filler(4096, 'f');
  size_t filled = 0;
  for (ssize_t n; (n = write(pipeFds[1], filler.data(), filler.size())) > 0;) filled += static_cast<size_t>(n);
  fcntl(pipeFds[1], F_SETFL, 0);
  const pid_t pid = process::Start("selkomar", {"/?"}, pipeFds[1]);
  close(pipeFds[1]);
  // Only once it is blocked in write(2): before its handler is installed a break would simply kill it.
  for (int waited = 0; waited < 1000 && !BlockedInWrite(pid); ++waited) usleep(10000);
  kill(pid, SIGINT);
  const std::string output = process::ReadAll(pipeFds[0]);
  EXPECT_EQ(process::Wait(pid), 255);
  const std::string normal = RunCaptured("selkomar", {"/?"}).output;
  ASSERT_GE(output.size(), filled);
  EXPECT_EQ(output.substr(filled), normal);
}

// The two programs undo each other, process to process.
TEST(RoundTrip, ThroughBothPrograms) {
  const struct {
    const char *day, *month, *year, *number, *ymd;
  } rows[] = {
      {"1", "1", "1500", "2268933", "15000101"},   {"4", "10", "1582", "2299160", "15821004"},
      {"15", "10", "1582", "2299161", "15821015"}, {"29", "2", "2000", "2451604", "20000229"},
      {"9", "10", "2010", "2455479", "20101009"},  {"31", "12", "9999", "5373484", "99991231"},
  };
  for (const auto& row : rows) {
    const std::string number = RunCaptured("prendiva", {row.day, row.month, row.year}).output;
    EXPECT_EQ(number, std::string(row.number) + "\n");
    EXPECT_EQ(RunCaptured("selkomar", {number.substr(0, number.size() - 1)}).output, std::string(row.ymd) + "\n");
  }
}

}  // namespace
