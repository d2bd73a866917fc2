// Faults at every write of the real binaries: strace fails a write or delivers the break at the K-th
// one; a break at every instruction between held texts; a file-size limit fills the "disk" part way;
// held output with standard input and output on pipes and terminals; hostile command lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <stdint.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "date-to-daynumber/prendiva.h"
#include "daynumber-to-date/selkomar.h"
#include "tests/fake_platform.h"
#include "tests/file_cases.h"
#include "tests/process.h"

namespace {

using process::Launch;
using process::Result;
using process::StraceWorks;

const struct {
  const char* program;
  std::vector<std::string> arguments;
} kRuns[] = {
    {"prendiva", {"25", "1", "2009", "/set"}}, {"prendiva", {"/?"}},       {"prendiva", {"/x"}},
    {"prendiva", {"x", "1", "2009"}},          {"selkomar", {"2454857", "/set"}}, {"selkomar", {}},
    {"selkomar", {"/SETX"}},                   {"selkomar", {"1"}},
};

std::string Output(const std::string& program, const std::vector<std::string>& arguments) {
  return process::RunCaptured(program, arguments).output;
}

// A file of this run alone, in a folder of its own under the test's temporary folder, so that suites
// run at once never share it; both go when the test ends.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& name) {
    std::string folder = testing::TempDir() + "daynumber-XXXXXX";
    if (mkdtemp(folder.data()) != nullptr) folder_ = folder;
    path_ = folder_ + "/" + name;
  }
  ~ScratchFile() {
    unlink(path_.c_str());
    if (!folder_.empty()) rmdir(folder_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  bool made() const { return !folder_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

Launch Strace(const std::string& injection) {
  return Launch{{"strace", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e", "inject=write:" + injection}, nullptr};
}

// A raw terminal: its side for a program returned, the test's in *ours.
int RawTerminal(int* ours) {
  int theirs;
  if (openpty(ours, &theirs, nullptr, nullptr, nullptr) != 0) return -1;
  struct termios raw;
  tcgetattr(theirs, &raw);
  cfmakeraw(&raw);
  tcsetattr(theirs, TCSANOW, &raw);
  return theirs;
}

// Standard output on a raw terminal, so that every write goes out at once: one write per text.
Result RunOnTerminal(const std::string& program, const std::vector<std::string>& arguments, const Launch& launch) {
  int terminal;
  const int child = RawTerminal(&terminal);
  if (child < 0) return Result{"", -1};
  const pid_t pid = process::Start(program, arguments, child, launch);
  close(child);
  // Reading a terminal whose other side is gone ends in EIO, not at an end of file.
  std::string output = process::ReadAll(terminal);
  return Result{output, process::Wait(pid)};
}

bool IsPrefix(const std::string& prefix, const std::string& whole) { return whole.compare(0, prefix.size(), prefix) == 0; }

const std::regex kRuntimeErrorLine("Runtime error (\\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\\.\n$");

// What got through before the run-time error line, or the whole output if there is none.
std::string BeforeErrorLine(const std::string& output, std::string* error) {
  std::smatch match;
  if (!std::regex_search(output, match, kRuntimeErrorLine)) return output;
  *error = match[1];
  return output.substr(0, static_cast<size_t>(match.position(0)));
}

TEST(InjectedFaults, EveryWriteFailingOnATerminal) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
  for (const auto& run : kRuns) {
    const std::string normal = RunOnTerminal(run.program, run.arguments, {}).output;
    size_t previous = 0;
    int k = 1;
    for (;; ++k) {
      const Result result = RunOnTerminal(run.program, run.arguments, Strace("error=EIO:when=" + std::to_string(k)));
      if (result.status == 0) break;  // fewer than k writes
      std::string error;
      const std::string before = BeforeErrorLine(result.output, &error);
      ASSERT_EQ(result.status, 5) << run.program << " write " << k;
      EXPECT_EQ(error, "005") << run.program << " write " << k;
      EXPECT_TRUE(IsPrefix(before, normal)) << run.program << " write " << k;
      EXPECT_TRUE(k == 1 || before.size() > previous) << run.program << " write " << k;
      previous = before.size();
    }
    EXPECT_GT(k, 1) << run.program;
  }
}

// The error line names a place relative to the program's image: one place in every run, also where
// the program is position-independent and loaded elsewhere each time (the clang build).
TEST(InjectedFaults, TheErrorLineNamesOnePlaceInEveryRun) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
  std::set<std::string> lines;
  for (int run = 0; run < 4; ++run) {
    const Result result = RunOnTerminal("prendiva", {"25", "1", "2009"}, Strace("error=EIO:when=1"));
    std::smatch match;
    ASSERT_TRUE(std::regex_search(result.output, match, kRuntimeErrorLine)) << result.output;
    lines.insert(match.str(0));
  }
  EXPECT_EQ(lines.size(), 1u) << *lines.begin() << " and " << *lines.rbegin();
}

TEST(InjectedFaults, BreakAtEveryWrite) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
  for (const auto& run : kRuns) {
    const std::string normal = Output(run.program, run.arguments);
    for (const bool terminal : {true, false}) {
      for (int k = 1;; ++k) {
        const Launch launch = Strace("signal=SIGINT:when=" + std::to_string(k));
        const Result result = terminal ? RunOnTerminal(run.program, run.arguments, launch)
                                       : process::RunCaptured(run.program, run.arguments, launch);
        if (result.status == 0) break;
        ASSERT_EQ(result.status, process::kEndedByBreak) << run.program << " write " << k;
        EXPECT_TRUE(IsPrefix(result.output, normal)) << run.program << " write " << k;
      }
    }
  }
}

#if defined(__x86_64__)
bool TraceToEndOfWrite(pid_t pid, int k) { return process::TraceToEndOfCall(pid, SYS_write, k); }

// One instruction on; false where the next one is a system call (0F 05), or the child is gone.
bool StepBeforeASystemCall(pid_t pid) {
  struct user_regs_struct registers;
  ptrace(PTRACE_GETREGS, pid, nullptr, &registers);
  const long code = ptrace(PTRACE_PEEKTEXT, pid, reinterpret_cast<void*>(registers.rip), nullptr);
  if ((code & 0xFFFF) == 0x050F) return false;
  int status;
  ptrace(PTRACE_SINGLESTEP, pid, nullptr, nullptr);
  return waitpid(pid, &status, 0) == pid && WIFSTOPPED(status);
}

// A break at every instruction between two writes, where texts are held in between: some find a text
// being held, some find nothing in flight and pass on what is held from the break's handler. The pipe
// is full, so that pass-on blocks; a second break must still end the run at once (it cannot while the
// handler keeps SIGINT blocked), and no byte comes twice. The invalid-option report of a 5000-byte
// argument writes what is held before it, then the argument at once, then holds "\n" and the beep.
TEST(InjectedFaults, BreakAtEveryInstructionBetweenHeldTexts) {
  if (!StraceWorks()) GTEST_SKIP() << "ptrace is denied here";
  const std::vector<std::string> arguments = {"/" + std::string(4999, 'x')};
  const std::string normal = Output("prendiva", arguments);
  Launch traced;
  traced.inChild = [] { ptrace(PTRACE_TRACEME, 0, nullptr, nullptr); };
  int pipeFds[2];
  const auto startToTheArgumentsEnd = [&] {
    if (pipe(pipeFds) != 0) return pid_t{-1};
    const pid_t pid = process::Start("prendiva", arguments, pipeFds[1], traced);
    return TraceToEndOfWrite(pid, 2) ? pid : pid_t{-1};
  };

  // Counted on a run into an empty pipe: from the argument's write to the last.
  pid_t pid = startToTheArgumentsEnd();
  ASSERT_GT(pid, 0);
  long instructions = 0;
  while (instructions < 100000 && StepBeforeASystemCall(pid)) ++instructions;
  ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
  close(pipeFds[1]);
  EXPECT_EQ(process::ReadAll(pipeFds[0]), normal);
  ASSERT_EQ(process::Wait(pid), 0);
  // Each run steps to its break: some 30,000 steps in all, at tens of microseconds a step. A
  // sanitizer's build has several times the instructions, so there some go unbroken.
  const long stride = std::max(1L, instructions * instructions / 2 / 30000);

  for (long steps = 0; steps <= instructions; steps += stride) {
    SCOPED_TRACE("the first break after " + std::to_string(steps) + " of " + std::to_string(instructions) +
                 " instructions");
    pid = startToTheArgumentsEnd();
    ASSERT_GT(pid, 0);
    int unread = 0;
    ioctl(pipeFds[0], FIONREAD, &unread);
    const size_t filled = process::FillPipe(pipeFds[1], SIZE_MAX);
    close(pipeFds[1]);
    long step = 0;
    while (step < steps && StepBeforeASystemCall(pid)) ++step;
    ptrace(PTRACE_DETACH, pid, nullptr, SIGINT);
    EXPECT_TRUE(process::Within10s([&] { return process::BlockedInWrite(pid) || process::Ended(pid); }));
    kill(pid, SIGINT);
    const bool ended = process::Within10s([&] { return process::Ended(pid); });
    std::string output = process::ReadAll(pipeFds[0]);
    const int status = process::Wait(pid);
    ASSERT_TRUE(ended) << "a second break left it blocked";
    ASSERT_EQ(status, process::kEndedByBreak);
    ASSERT_GE(output.size(), static_cast<size_t>(unread) + filled);
    output.erase(static_cast<size_t>(unread), filled);
    ASSERT_EQ(normal.compare(0, output.size(), output), 0) << output.size() << " bytes, not a prefix";
  }
}
#else
TEST(InjectedFaults, BreakAtEveryInstructionBetweenHeldTexts) {
  GTEST_SKIP() << "single-steps x86-64 code and reads its registers through ptrace: not this processor's "
                  "(under qemu-user, the emulator's)";
}
#endif

// Held output goes in one write. One cut short goes on with the rest (strace's faked count skips the
// write, so the first bytes are missing); one that takes nothing, or fails, is reported with the
// error line after it, and nothing else follows.
TEST(InjectedFaults, HeldOutputFailing) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
  const struct {
    const char* injection;
    size_t skipped;     // bytes of the normal output that the faked write claims
    const char* error;  // of the error line, or "" for none
  } rows[] = {{"retval=3:when=1", 3, ""},        {"retval=0:when=1", 0, "101"}, {"error=EIO:when=1", 0, "005"},
              {"error=ENOSPC:when=1", 0, "101"}, {"error=EFBIG:when=1", 0, "101"}, {"error=EPIPE:when=1", 0, "032"},
              {"error=EINTR:when=1", 0, ""}};
  // And texts too long for what is left of the buffer, and for the whole buffer: what is held goes
  // before them, and its failure is the run's.
  std::vector<std::pair<const char*, std::vector<std::string>>> runs;
  for (const auto& run : kRuns) runs.push_back({run.program, run.arguments});
  runs.push_back({"prendiva", {"/" + std::string(3999, 'x')}});
  runs.push_back({"selkomar", {"/" + std::string(4999, 'x')}});
  for (const auto& [program, arguments] : runs) {
    const std::string normal = Output(program, arguments);
    for (const auto& row : rows) {
      const Result result = process::RunCaptured(program, arguments, Strace(row.injection));
      std::string error;
      const std::string before = BeforeErrorLine(result.output, &error);
      EXPECT_EQ(before, *row.error ? "" : normal.substr(row.skipped)) << program << ' ' << row.injection;
      EXPECT_EQ(error, row.error) << program << ' ' << row.injection;
      EXPECT_EQ(result.status, *row.error ? std::stoi(row.error) : 0) << program << ' ' << row.injection;
    }
  }
}

// Whether output is held back follows standard output alone, whatever standard input is (the test
// gives it, rather than pass on its own): held, the output goes in one write(2); not, in one per
// text, as many as the frame makes on the in-process platform.
TEST(HeldOutput, FollowsStandardOutputAlone) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
  enum End { kPipe, kTerminal, kNull };
  const char* const kNames[] = {"a pipe", "a terminal", "/dev/null"};
  const struct {
    End input;
    End output;
  } rows[] = {{kTerminal, kPipe}, {kNull, kPipe}, {kPipe, kTerminal}, {kNull, kTerminal}, {kTerminal, kTerminal}};
  const ScratchFile traceFile("writes.txt");
  ASSERT_TRUE(traceFile.made()) << "no folder of its own under " << testing::TempDir();
  const std::string& trace = traceFile.path();
  for (const auto& run : kRuns) {
    fake::Setup setup;
    setup.pieces = run.arguments;
    setup.lineEnd = platform::LineEnd::kLf;
    setup.drawing = platform::Drawing::kUtf8;
    setup.longOptions = true;
    // As the POSIX binaries start: their help has the lines on --file.
    const fake::Program program =
        std::string(run.program) == "prendiva" ? file_cases::PrendivaEntry : file_cases::SelkomarEntry;
    const long perText = fake::Run(program, setup).writes;
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(run.program) + ", input " + kNames[row.input] + ", output " + kNames[row.output]);
      // Each end: the program's fd and the test's, which it reads (output) or just holds open (input).
      int ends[2][2];
      for (int i = 0; i < 2; ++i) {
        const End end = i == 0 ? row.input : row.output;
        if (end == kTerminal) {
          ends[i][0] = RawTerminal(&ends[i][1]);
        } else if (end == kNull) {
          ends[i][0] = open("/dev/null", O_RDWR);
          ends[i][1] = -1;
        } else {
          int pipeFds[2];
          ASSERT_EQ(pipe(pipeFds), 0);
          ends[i][0] = pipeFds[i == 0 ? 0 : 1];
          ends[i][1] = pipeFds[i == 0 ? 1 : 0];
        }
        ASSERT_GE(ends[i][0], 0);
      }
      Launch launch{{"strace", "-qq", "-o", trace, "-e", "trace=write"}, nullptr, ends[0][0]};
      const pid_t pid = process::Start(run.program, run.arguments, ends[1][0], launch);
      close(ends[0][0]);
      close(ends[1][0]);
      const std::string output = process::ReadAll(ends[1][1]);
      EXPECT_EQ(process::Wait(pid), 0);
      if (ends[0][1] >= 0) close(ends[0][1]);
      std::ifstream traced(trace);
      long writes = 0;
      for (std::string line; std::getline(traced, line);) writes += line.rfind("write(1,", 0) == 0;
      EXPECT_EQ(writes, row.output == kTerminal ? perText : 1) << run.arguments.size() << " arguments";
    }
  }
}

rlim_t fileSizeLimit;
void (*fileSizeSignal)(int);
void LimitFileSize() {
  signal(SIGXFSZ, fileSizeSignal);
  const struct rlimit limit = {fileSizeLimit, fileSizeLimit};
  setrlimit(RLIMIT_FSIZE, &limit);
}

// The "disk" fills part way through: what it took stays, then error 101. SIGXFSZ as a shell's
// `ulimit -f` leaves it (its default, death) or ignored; the programs never die of it. With a write
// failing first, the error line goes as far as the limit lets it, and the status is that write's.
TEST(DiskFull, PartWayThroughTheOutput) {
  const size_t size = Output("selkomar", {"/?"}).size();
  const ScratchFile disk("disk-full.txt");
  ASSERT_TRUE(disk.made()) << "no folder of its own under " << testing::TempDir();
  const std::string& path = disk.path();
  const struct {
    rlim_t limit;
    bool ignored;
    const char* injection;  // strace's at write(2), or none
    int status;
  } rows[] = {{0, false, "", 101},   {0, true, "", 101}, {1, true, "", 101}, {100, false, "", 101},
              {100, true, "", 101}, {size - 1, false, "", 101}, {10, false, "error=EIO:when=1", 5}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.limit) + (row.ignored ? " bytes, SIGXFSZ ignored " : " bytes ") + row.injection);
    Launch launch;
    if (*row.injection != '\0') {
      if (!StraceWorks()) continue;
      launch = Strace(row.injection);
    }
    // Without the limit: what the run writes, then cut at the limit.
    const std::string unlimited = process::RunCaptured("selkomar", {"/?"}, launch).output;
    fileSizeLimit = row.limit;
    fileSizeSignal = row.ignored ? SIG_IGN : SIG_DFL;
    launch.inChild = LimitFileSize;
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    EXPECT_EQ(process::RunInto("selkomar", {"/?"}, file, launch), row.status);
    close(file);
    const int reader = open(path.c_str(), O_RDONLY);
    EXPECT_EQ(process::ReadAll(reader), unlimited.substr(0, row.limit));
  }
}

TEST(HostileCommandLines, AnyLengthAnyByteAnyCount) {
  const std::string longArgument(100000, '7');
  EXPECT_EQ(Output("prendiva", {longArgument, "1", "2009"}), "Error in value: " + longArgument + "\n");
  EXPECT_EQ(Output("selkomar", {longArgument}), "Error in the Julian date number input\n");
  const std::string zeros = std::string(100000, '0') + "2454857";
  EXPECT_EQ(Output("selkomar", {zeros}), "20090125\n");

  // Bytes 1 to 32 separate, so the run of 33 to 255 is one argument.
  std::string everyByte;
  for (int c = 1; c < 256; ++c) everyByte += static_cast<char>(c);
  EXPECT_EQ(Output("selkomar", {everyByte}), "Error in the Julian date number input\n");
  EXPECT_EQ(Output("prendiva", {everyByte, "1", "1"}), "Error in value: " + everyByte.substr(32) + "\n");

  const std::vector<std::string> many(50000, "1");
  EXPECT_EQ(Output("prendiva", many), "Out of range: 1\n");
  EXPECT_EQ(Output("selkomar", many), "Julian date number far out of bounds\n");
  std::vector<std::string> manyOptions(50000, "/SET");
  manyOptions.push_back("2454857");
  EXPECT_EQ(Output("selkomar", manyOptions).substr(0, 12), "@set dd_=25\n");
}

}  // namespace
