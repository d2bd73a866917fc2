// The --file mode of the real binaries: the table of input files, the whole domain through both
// programs and back, failing reads (strace), a full disk, a reader that goes away, and breaks while a
// large input is converted or while the program waits for input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "tests/file_cases.h"
#include "tests/process.h"

namespace {

using process::Launch;

// A folder of the test's own under the test's temporary folder, gone when the test ends.
class Scratch {
 public:
  Scratch() {
    std::string folder = testing::TempDir() + "daynumber-file-XXXXXX";
    if (mkdtemp(folder.data()) != nullptr) folder_ = folder;
  }
  ~Scratch() {
    if (!folder_.empty()) system(("rm -rf '" + folder_ + "'").c_str());
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }

 private:
  std::string folder_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

struct Ran {
  std::string output;
  std::string errors;
  int status;
};

// Standard output into a pipe that the test reads, standard error into a file, the input on standard
// input where `input` names one.
Ran RunProgram(const Scratch& scratch, const std::string& program, const std::vector<std::string>& arguments,
               const std::string& input = "", Launch launch = {}) {
  const std::string errorsPath = scratch.Path("stderr");
  const int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int in = input.empty() ? -1 : open(input.c_str(), O_RDONLY);
  launch.errors = errors;
  launch.input = in;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return Ran{"", "", -1};
  const pid_t pid = process::Start(program, arguments, pipeFds[1], launch);
  close(pipeFds[1]);
  std::string output = process::ReadAll(pipeFds[0]);
  const int status = process::Wait(pid);
  close(errors);
  if (in >= 0) close(in);
  return Ran{output, ReadFile(errorsPath), status};
}

TEST(FileBinaries, CaseTable) {
  for (const file_cases::Case& c : file_cases::Table()) {
    SCOPED_TRACE(c.program + ": " + c.what);
    const Scratch scratch;
    // A name with a blank: the option's argument is taken whole.
    std::string name = scratch.Write("in put.txt", c.bytes);
    if (c.input == file_cases::Input::kMissing) name = scratch.Path("no such file");
    if (c.input == file_cases::Input::kFolder) {
      name = scratch.Path("a folder");
      mkdir(name.c_str(), 0700);
    }
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) arguments.push_back(file_cases::WithName(argument, name));
    const Ran run = RunProgram(scratch, c.program, arguments, c.input == file_cases::Input::kStandardInput ? name : "");
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.errors, file_cases::WithName(c.errors, name));
    EXPECT_EQ(run.status, c.status);
  }
}

std::string AllDayNumbers() {
  std::string lines;
  for (long n = kFirstDayNumber; n <= kLastDayNumber; ++n) lines += std::to_string(n) + '\n';
  return lines;
}

// Each of the 3,104,552 day numbers through selkomar --file, each date after the one before, and the
// dates back through prendiva --file: the numbers again.
TEST(FileBinaries, TheWholeDomainRoundTrips) {
  const Scratch scratch;
  const std::string numbers = AllDayNumbers();
  const Ran dates = RunProgram(scratch, "selkomar", {"--file=" + scratch.Write("numbers", numbers)});
  ASSERT_EQ(dates.status, 0);
  ASSERT_EQ(dates.errors, "");
  ASSERT_EQ(dates.output.size(), size_t{kLastDayNumber - kFirstDayNumber + 1} * 9);
  std::string dmy;
  std::string previous = "00000000";
  for (size_t at = 0; at < dates.output.size(); at += 9) {
    const std::string ymd = dates.output.substr(at, 8);
    ASSERT_EQ(dates.output[at + 8], '\n') << at;
    ASSERT_GT(ymd, previous) << at;
    previous = ymd;
    dmy += ymd.substr(6, 2) + ' ' + ymd.substr(4, 2) + ' ' + ymd.substr(0, 4) + '\n';
  }
  const Ran back = RunProgram(scratch, "prendiva", {"--file", scratch.Write("dates", dmy)});
  ASSERT_EQ(back.status, 0);
  ASSERT_EQ(back.errors, "");
  EXPECT_TRUE(back.output == numbers) << back.output.size() << " bytes";
}

bool IsPrefix(const std::string& prefix, const std::string& whole) { return whole.compare(0, prefix.size(), prefix) == 0; }
bool WholeLines(const std::string& text) { return text.empty() || text.back() == '\n'; }

std::string ManyNumbers(long count) {
  std::string lines;
  for (long n = 0; n < count; ++n) lines += std::to_string(kFirstDayNumber + n * 7 % 3000000) + '\n';
  return lines;
}

// strace's fault at the k-th read of `input` alone (-P): a dynamically linked program's loader, and
// a sanitizer's runtime, read other files first, as many times as they need.
Launch FaultAtRead(const std::string& input, const std::string& fault, int k) {
  return Launch{{"strace", "-qq", "-o", "/dev/null", "-P", input, "-e", "trace=read", "-e",
                 "inject=read:" + fault + ":when=" + std::to_string(k)}};
}

// A read that fails (EIO at the k-th read): the message, status 2, and what was converted before it,
// in whole lines and more with each later failure.
TEST(FileBinaries, FailingReads) {
  if (!process::StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
  const Scratch scratch;
  const std::string input = scratch.Write("numbers", ManyNumbers(200000));
  const std::string normal = RunProgram(scratch, "selkomar", {"--file=" + input}).output;
  size_t previous = 0;
  for (const int k : {1, 2, 3, 20, 40}) {
    const Ran run = RunProgram(scratch, "selkomar", {"--file=" + input}, "", FaultAtRead(input, "error=EIO", k));
    EXPECT_EQ(run.status, 2) << k;
    // The C library's words: glibc's and musl's differ.
    EXPECT_TRUE(run.errors == "selkomar: " + input + ": Input/output error\n" ||
                run.errors == "selkomar: " + input + ": I/O error\n")
        << k << ": " << run.errors;
    EXPECT_TRUE(IsPrefix(run.output, normal)) << k;
    EXPECT_TRUE(WholeLines(run.output)) << k;
    EXPECT_TRUE(k == 1 ? run.output.empty() : run.output.size() > previous) << k;
    previous = run.output.size();
  }
}

// The output device full, part way or at the end: the run-time error's status, 101.
TEST(FileBinaries, DiskFull) {
  const Scratch scratch;
  for (const long lines : {1L, 100000L}) {
    const std::string input = scratch.Write("numbers", ManyNumbers(lines));
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    EXPECT_EQ(process::RunInto("selkomar", {"--file=" + input}, full), 101) << lines;
    close(full);
  }
}

// A reader that goes away, before the run or part way: status 32 (EPIPE), not death by SIGPIPE.
TEST(FileBinaries, AReaderThatGoesAway) {
  const Scratch scratch;
  const std::string input = scratch.Write("numbers", ManyNumbers(300000));
  for (const size_t readFirst : {size_t{0}, size_t{100000}}) {
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    const pid_t pid = process::Start("prendiva", {"--file", input}, pipeFds[1]);
    close(pipeFds[1]);
    std::string got(readFirst, '\0');
    size_t have = 0;
    for (ssize_t n = 1; have < readFirst && n > 0; have += static_cast<size_t>(std::max<ssize_t>(n, 0))) {
      n = read(pipeFds[0], got.data() + have, readFirst - have);
    }
    close(pipeFds[0]);
    EXPECT_EQ(process::Wait(pid), 32) << readFirst;
  }
}

// A break while a large input is converted, the program blocked on a full pipe: the output is a
// prefix of the whole one made of whole lines, nothing twice, and the end by SIGINT. And a break at
// each of the first reads, found by strace.
TEST(FileBinaries, BreakWhileConverting) {
  const Scratch scratch;
  const std::string numbers = AllDayNumbers();
  const std::string input = scratch.Write("numbers", numbers);
  const std::string normal = RunProgram(scratch, "selkomar", {"--file=" + input}).output;
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  const pid_t pid = process::Start("selkomar", {"--file=" + input}, pipeFds[1]);
  close(pipeFds[1]);
  ASSERT_TRUE(process::Within10s([&] { return process::BlockedInWrite(pid); }));
  kill(pid, SIGINT);
  const std::string output = process::ReadAll(pipeFds[0]);
  EXPECT_EQ(process::Wait(pid), process::kEndedByBreak);
  EXPECT_GT(output.size(), 0u);
  EXPECT_LT(output.size(), normal.size());
  EXPECT_TRUE(IsPrefix(output, normal)) << output.size();
  EXPECT_TRUE(WholeLines(output)) << output.size();

  if (!process::StraceWorks()) return;
  for (const int k : {1, 2, 5, 30}) {
    const Ran run = RunProgram(scratch, "selkomar", {"--file=" + input}, "", FaultAtRead(input, "signal=SIGINT", k));
    EXPECT_EQ(run.status, process::kEndedByBreak) << k;
    EXPECT_TRUE(IsPrefix(run.output, normal)) << k;
    EXPECT_TRUE(WholeLines(run.output)) << k;
  }
}

// A break while the program waits for more input on a pipe: what is held goes, then the end by SIGINT.
TEST(FileBinaries, BreakWhileWaitingForInput) {
  int input[2];
  int output[2];
  ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "25 1 2009\n";
  ASSERT_EQ(write(input[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  Launch launch;
  launch.input = input[0];
  const pid_t pid = process::Start("prendiva", {"--file=-"}, output[1], launch);
  close(input[0]);
  close(output[1]);
  // Held: nothing comes until the break, which finds the program in read(2) with all 1,000 answers.
  const auto waitingInRead = [pid] {
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string where;
    wchan >> where;
    return where.find("pipe_read") != std::string::npos || where.find("pipe_wait") != std::string::npos;
  };
  ASSERT_TRUE(process::Within10s(waitingInRead));
  kill(pid, SIGINT);
  std::string answers;
  for (int i = 0; i < 1000; ++i) answers += "2454857\n";
  EXPECT_EQ(process::ReadAll(output[0]), answers);
  EXPECT_EQ(process::Wait(pid), process::kEndedByBreak);
  close(input[1]);
}

}  // namespace
