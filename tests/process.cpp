// Fork and exec, nothing more: the tests see exactly what the programs write.
#include "tests/process.h"

#include <sys/wait.h>
#include <unistd.h>

namespace process {

std::string PathOf(const std::string& program) { return program == "prendiva" ? PRENDIVA_PATH : SELKOMAR_PATH; }

pid_t Start(const std::string& program, const std::vector<std::string>& arguments, int fd, const Launch& launch) {
  std::vector<std::string> words = launch.wrapper;
  words.push_back(PathOf(program));
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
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
    if (launch.inChild != nullptr) launch.inChild();
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

std::string ReadAll(int fd) {
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
  close(fd);
  return output;
}

Result RunCaptured(const std::string& program, const std::vector<std::string>& arguments, const Launch& launch) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return Result{"", -1};
  const pid_t pid = Start(program, arguments, pipeFds[1], launch);
  close(pipeFds[1]);
  std::string output = ReadAll(pipeFds[0]);
  return Result{output, Wait(pid)};
}

int RunInto(const std::string& program, const std::vector<std::string>& arguments, int fd, const Launch& launch) {
  return Wait(Start(program, arguments, fd, launch));
}

}  // namespace process
