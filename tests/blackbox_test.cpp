// The built programs as real processes: the case table, today's date, standard output failing, and
// breaks and stops while blocked on a full pipe.
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "tests/cases.h"
#include "tests/process.h"

namespace {

using process::BlockedInWrite;
using process::Ended;
using process::Result;
using process::RunCaptured;
using process::RunInto;
using process::StateOf;
using process::Within10s;

class CaseTable : public testing::TestWithParam<cases::Case> {};

TEST_P(CaseTable, ExactBytesAndStatus) {
  const cases::Case& c = GetParam();
  const Result result = RunCaptured(c.program, c.arguments);
  EXPECT_EQ(result.output, cases::Render(c, platform::LineEnd::kLf, platform::Drawing::kUtf8));
  EXPECT_EQ(result.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, CaseTable, testing::ValuesIn(cases::Load(CASES_FILE, "posix")),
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
    const std::string n = std::to_string(DayNumberFromDate(today));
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

void (*breakDisposition)(int);
void SetBreakDisposition() { signal(SIGINT, breakDisposition); }

// The program blocked on a full pipe, then signals as a user or a shell sends them (Ctrl-C, Ctrl-Z
// and fg, a SIGINT ignored from the start as by a script's background job or `trap '' INT`); each is sent once the program
// is blocked in write(2) again, SIGCONT once it has stopped. The reader starts after the last one;
// where the run must end at once, before that.
TEST(Break, WhileBlockedOnAFullPipe) {
  // Longer than the pipe, and than the held buffer: it goes at once, after what is held before it.
  const std::string longOption = "/x" + std::string(70000, 'a');
  const std::string option4000 = "/" + std::string(3999, 'x');
  enum Expect { kWhole, kPrefix, kThroughTheArgument };
  constexpr size_t kEmpty = SIZE_MAX;
  const struct {
    const char* what;
    const char* program;
    std::vector<std::string> arguments;
    size_t room;            // what the pipe takes before it is full, or kEmpty
    const char* injection;  // strace's, at the system call it names, or none
    bool breakIgnored;
    std::vector<int> signals;
    bool endsUnread;
    int status;
    Expect expect;  // against the output of a run into an empty pipe with the same injection
  } rows[] = {
      {"held output still goes", "selkomar", {"/?"}, 0, "", false, {SIGINT}, false, process::kEndedByBreak, kWhole},
      {"stopped and continued mid-write", "prendiva", {longOption}, kEmpty, "", false, {SIGSTOP, SIGCONT}, false, 0,
       kWhole},
      {"a break mid-write: that text goes whole", "prendiva", {longOption}, kEmpty, "", false, {SIGINT}, false, process::kEndedByBreak,
       kThroughTheArgument},
      {"a break ignored from the start", "prendiva", {longOption}, kEmpty, "", true, {SIGINT}, false, 0, kWhole},
      // A SIGINT as each sigaction starts: one comes right after any handler of its own is in place.
      {"a break ignored from the start, at every sigaction", "prendiva", {"25", "1", "2009"}, kEmpty,
       "rt_sigaction:signal=SIGINT:when=1+", true, {}, false, 0, kWhole},
      {"a second break in the held write", "selkomar", {"/?"}, 0, "", false, {SIGINT, SIGINT}, true, process::kEndedByBreak, kPrefix},
      {"a second break in the first one's passing on", "selkomar", {option4000}, 1000, "write:signal=SIGINT:when=1",
       false, {SIGINT}, true, process::kEndedByBreak, kPrefix},
      {"breaks in the run-time error line's write", "selkomar", {"2454857"}, 0, "write:error=EIO:when=1", false,
       {SIGINT, SIGINT}, false, 5, kWhole},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    process::Launch launch;
    if (*row.injection != '\0') {
      if (!process::StraceWorks()) continue;
      const std::string injection = row.injection;
      const std::string call = injection.substr(0, injection.find(':'));
      // -D: the process started is the program itself, for the signals and its status.
      launch.wrapper = {"strace", "-D", "-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e", "inject=" + injection};
    }
    breakDisposition = row.breakIgnored ? SIG_IGN : SIG_DFL;
    launch.inChild = SetBreakDisposition;
    std::string normal = RunCaptured(row.program, row.arguments, launch).output;

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const size_t filled =
        row.room == kEmpty ? 0 : process::FillPipe(pipeFds[1], static_cast<size_t>(fcntl(pipeFds[1], F_GETPIPE_SZ)) - row.room);
    const pid_t pid = process::Start(row.program, row.arguments, pipeFds[1], launch);
    close(pipeFds[1]);
    // Only once it is blocked: before its handler is installed a break would simply kill it. Each
    // signal is then taken before the next, or the reader, comes.
    if (!row.signals.empty()) EXPECT_TRUE(Within10s([&] { return BlockedInWrite(pid); }));
    for (const int sent : row.signals) {
      kill(pid, sent);
      const auto taken = [&] { return sent == SIGSTOP ? StateOf(pid) == 'T' : BlockedInWrite(pid) || Ended(pid); };
      EXPECT_TRUE(Within10s(taken)) << "signal " << sent << " not taken";
    }
    if (row.endsUnread) EXPECT_TRUE(Ended(pid)) << "still running with the pipe full";
    const std::string output = process::ReadAll(pipeFds[0]);
    EXPECT_EQ(process::Wait(pid), row.status);
    ASSERT_GE(output.size(), filled);
    // The run-time error line's code address moves from run to run in a position-independent build.
    const std::regex address("at [0-9A-F]{4}:[0-9A-F]{4}\\.");
    const std::string passedOn = std::regex_replace(output.substr(filled), address, "at ADDRESS.");
    normal = std::regex_replace(normal, address, "at ADDRESS.");
    const std::string& argument = row.arguments[0];
    // Outputs compared whole, shown by their sizes.
    EXPECT_TRUE(normal.compare(0, passedOn.size(), passedOn) == 0 && passedOn.size() <= normal.size())
        << passedOn.size() << " bytes, not a prefix of the " << normal.size();
    if (row.expect == kWhole) EXPECT_EQ(passedOn.size(), normal.size());
    if (row.expect == kThroughTheArgument) EXPECT_GE(passedOn.size(), normal.find(argument) + argument.size());
  }
}

// Waiting in poll(2), as the kernel shows it: the same on every processor and under an emulator,
// whose own system call numbers /proc/PID/syscall would show.
bool WaitingInPoll(pid_t pid) {
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  std::string waitingIn;
  wchan >> waitingIn;
  return waitingIn == "do_sys_poll";
}

// Standard output inherited non-blocking, as a parent that set O_NONBLOCK on a shared pipe leaves it:
// a full pipe is waited for, and the output arrives whole once the reader comes.
TEST(NonBlockingOutput, AFullPipeIsWaitedFor) {
  const struct {
    const char* what;
    const char* program;
    std::vector<std::string> arguments;
    bool full;  // else empty, and the output longer than the pipe
  } rows[] = {
      {"held output into a full pipe", "selkomar", {"/?"}, true},
      {"a text longer than the pipe", "prendiva", {"/x" + std::string(100000, 'a')}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string normal = RunCaptured(row.program, row.arguments).output;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const size_t filled = row.full ? process::FillPipe(pipeFds[1], SIZE_MAX) : 0;
    fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
    const pid_t pid = process::Start(row.program, row.arguments, pipeFds[1]);
    close(pipeFds[1]);
    EXPECT_TRUE(Within10s([&] { return WaitingInPoll(pid) || Ended(pid); }));
    const std::string output = process::ReadAll(pipeFds[0]);
    EXPECT_EQ(process::Wait(pid), 0);
    ASSERT_GE(output.size(), filled);
    EXPECT_EQ(output.size() - filled, normal.size());
    EXPECT_TRUE(output.compare(filled, std::string::npos, normal) == 0) << "not the output whole";
  }
}

// The one child of a process, from /proc, or 0 while it has none.
pid_t ChildOf(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

// Ctrl-C at the terminal of a shell loop that calls the programs, as a user presses it: the terminal
// sends SIGINT to its foreground process group, the shell and the program. The program ends by
// SIGINT, so each shell stops its loop: bash would go on with it if the program exited normally.
// The program's output fills the terminal, so that the break finds it blocked in write(2), its
// handler in place; the break flushes the terminal's output.
TEST(Break, StopsTheCallingShellsLoop) {
  for (const char* shell : {"bash", "dash", "zsh"}) {
    SCOPED_TRACE(shell);
    if (system(("command -v " + std::string(shell) + " >/dev/null").c_str()) != 0) {
      ADD_FAILURE() << shell << " is not installed";
      continue;
    }
    int terminal, theirs;
    ASSERT_EQ(openpty(&terminal, &theirs, nullptr, nullptr, nullptr), 0);
    const std::string program = process::PathOf("prendiva");
    const pid_t pid = fork();
    if (pid == 0) {
      // A session of its own with the terminal as its controlling one, as a terminal's shell has.
      setsid();
      ioctl(theirs, TIOCSCTTY, 0);
      for (int fd = 0; fd < 3; ++fd) dup2(theirs, fd);
      execlp(shell, shell, "-c", "while :; do \"$1\" /h; done", shell, program.c_str(), nullptr);
      _exit(127);
    }
    close(theirs);
    pid_t child = 0;
    EXPECT_TRUE(Within10s([&] { return (child = ChildOf(pid)) != 0 && BlockedInWrite(child); }));
    EXPECT_EQ(write(terminal, "\x03", 1), 1);
    const bool ended = Within10s([&] { return Ended(pid); });
    EXPECT_TRUE(ended) << "the loop goes on after the break";
    if (!ended) kill(-pid, SIGKILL);
    const int status = process::Wait(pid);
    EXPECT_TRUE(status == process::kEndedByBreak || status == 128 + SIGINT) << "status " << status;
    close(terminal);
  }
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
