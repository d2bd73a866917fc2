// Fork and exec, nothing more: the tests see exactly what the programs write.
#include "tests/process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace process {

// Starts the built programs as child processes, collects what they write and how they end, and
// watches them from outside while they run. Start forks and execs, and the pid it returns goes to
// Wait, which reaps the child once. In between, the /proc readers, Ended and the tracer can be
// polled through Within10s until the child reaches the state a test needs. RunCaptured and RunInto
// join these steps for tests that only want the result.
std::string PathOf(const std::string& program) { return program == "prendiva" ? PRENDIVA_PATH : SELKOMAR_PATH; }

bool StraceWorks() {
  // Probed once per test process, by tracing a trivial command; later calls reuse the answer.
  static const bool works = system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
  return works;
}

pid_t Start(const std::string& program, const std::vector<std::string>& arguments, int fd, const Launch& launch) {
  std::vector<std::string> words = launch.wrapper;
  // A cross build's emulator, word by word, between the wrapper and the program.
  std::istringstream emulator(EMULATOR);
  for (std::string word; emulator >> word;) words.push_back(word);
  words.push_back(PathOf(program));
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so words must be complete by now: growing it
  // later could move them.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (fd < 0) {
      close(1);
    } else {
      dup2(fd, 1);
    }
    if (launch.input >= 0) dup2(launch.input, 0);
    if (launch.errors >= 0) dup2(launch.errors, 2);
    // Runs after the redirections, so the hook sees the descriptors the program will get.
    if (launch.inChild != nullptr) launch.inChild();
    execvp(argv[0], argv.data());
    // Reached only if exec failed. _exit leaves the parent's copied stdio buffers unflushed and
    // its exit handlers unrun.
    _exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // Exit statuses stop at 255, so the two ranges can't meet: death by SIGINT, signal 2, gives
  // 1002.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

std::string ReadAll(int fd) {
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
  close(fd);
  return output;
}

size_t FillPipe(int writeEnd, size_t bytes) {
  // The flag belongs to the open file description, which a child inheriting this end shares, hence
  // the reset below.
  fcntl(writeEnd, F_SETFL, O_NONBLOCK);
  size_t filled = 0;
  // Whole pages first, then single bytes into what is left of the last one.
  for (const size_t piece : {size_t{4096}, size_t{1}}) {
    const std::string filler(piece, 'f');
    for (ssize_t taken = 1; taken > 0 && filled < bytes;) {
      taken = write(writeEnd, filler.data(), std::min(piece, bytes - filled));
      if (taken > 0) filled += static_cast<size_t>(taken);
    }
  }
  fcntl(writeEnd, F_SETFL, 0);
  return filled;
}

char StateOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("State:", 0) == 0 && line.size() > 7) return line[7];
  }
  return '?';
}

bool BlockedInWrite(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  // Where the kernel has it waiting, the same on every processor and under an emulator, whose own
  // system call numbers /proc/PID/syscall would show: pipe_write, anon_pipe_write on newer kernels.
  std::ifstream wchan(proc + "/wchan");
  std::string waitingIn;
  wchan >> waitingIn;
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);) {
    const bool pending = line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0;
    // Bit N-1 of the hexadecimal mask stands for signal N: SIGINT is 2, so a mask ending in 2
    // means one is pending.
    if (pending && (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1) & 1) != 0) return false;
  }
  // A terminal's write waits in wait_woken: the programs make no other call that can wait there.
  const std::string kPipeWrite = "pipe_write";
  const bool inPipeWrite = waitingIn.size() >= kPipeWrite.size() &&
                           waitingIn.compare(waitingIn.size() - kPipeWrite.size(), kPipeWrite.size(), kPipeWrite) == 0;
  return (inPipeWrite || waitingIn == "wait_woken") && StateOf(pid) == 'S';
}

bool Ended(pid_t pid) {
  siginfo_t info = {};
  // WNOWAIT leaves the child for Wait to reap. With WNOHANG, waitid also returns 0 when nothing
  // has ended, and si_pid then stays 0.
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

#if defined(__x86_64__)
bool TraceToEndOfCall(pid_t pid, long call, int k) {
  int status;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return false;
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  for (bool entering = true;; entering = !entering) {
    ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    // TRACESYSGOOD marks system call stops with 0x80, so a stop for an ordinary signal, or the
    // program's end, gives false.
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) || WSTOPSIG(status) != (SIGTRAP | 0x80)) return false;
    struct user_regs_struct registers;
    ptrace(PTRACE_GETREGS, pid, nullptr, &registers);
    // Stops alternate between entry and exit, and only exits count. orig_rax still holds the
    // call's number there, while rax holds its result. The program stays stopped on return.
    if (!entering && static_cast<long>(registers.orig_rax) == call && --k == 0) return true;
  }
}
#endif

bool Within10s(const std::function<bool()>& condition) {
  for (int polled = 0; polled < 10000; ++polled) {
    if (condition()) return true;
    usleep(1000);
  }
  return false;
}

Result RunCaptured(const std::string& program, const std::vector<std::string>& arguments, const Launch& launch) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return Result{"", -1};
  const pid_t pid = Start(program, arguments, pipeFds[1], launch);
  // While the parent holds a write end, ReadAll would never see end of file.
  close(pipeFds[1]);
  // Read before waiting: a program with more output than the pipe holds would block, and Wait with
  // it.
  std::string output = ReadAll(pipeFds[0]);
  return Result{output, Wait(pid)};
}

int RunInto(const std::string& program, const std::vector<std::string>& arguments, int fd, const Launch& launch) {
  return Wait(Start(program, arguments, fd, launch));
}

}  // namespace process
