// Running the built programs as real processes, with standard output wherever a test wants it.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace process {

struct Result {
  std::string output;
  int status;  // the exit status, or 1000 + the signal that ended the process
};

// How a break ends the programs here: by SIGINT, as the shell that waits for them expects.
constexpr int kEndedByBreak = 1000 + SIGINT;

struct Launch {
  std::vector<std::string> wrapper;  // a command that runs the program, such as strace and its options
  void (*inChild)() = nullptr;       // runs in the child just before exec
  int input = -1;                    // standard input on this fd; -1 leaves the test's own
  int errors = -1;                   // standard error on this fd; -1 leaves the test's own
};

std::string PathOf(const std::string& program);
// strace can trace here (not where ptrace is denied, as in some containers).
bool StraceWorks();

// Starts the program with standard output on fd, or closed for a negative fd.
pid_t Start(const std::string& program, const std::vector<std::string>& arguments, int fd,
            const Launch& launch = {});
int Wait(pid_t pid);
// Reads fd to its end and closes it.
std::string ReadAll(int fd);

// Writes filler into the pipe's write end until it holds `bytes` more or takes no more, without
// waiting; how many went. The program that shares the end then finds it blocking, as it was.
size_t FillPipe(int writeEnd, size_t bytes);

// What /proc shows of a running program, for tests that act once it has reached a state.
char StateOf(pid_t pid);  // S asleep, T stopped, t stopped by its tracer, Z ended
// Asleep in write(2) with no SIGINT waiting to be taken: blocked on a full pipe.
bool BlockedInWrite(pid_t pid);
// Ended, and still to be waited for.
bool Ended(pid_t pid);
#if defined(__x86_64__)
// The child, traced from its exec (PTRACE_TRACEME) and stopped by it, on to the end of its k-th
// system call numbered `call`: false if it got no further.
bool TraceToEndOfCall(pid_t pid, long call, int k);
#endif
// Polls for at most ten seconds: whether the condition came true.
bool Within10s(const std::function<bool()>& condition);

Result RunCaptured(const std::string& program, const std::vector<std::string>& arguments,
                   const Launch& launch = {});
int RunInto(const std::string& program, const std::vector<std::string>& arguments, int fd,
            const Launch& launch = {});

}  // namespace process
