// POSIX: argv pieces, write(2) on fd 1, SIGINT as the break, the --file mode's input and standard
// error; today's date is posix_today.cpp's.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include "frame/entry.h"
#include "platform/input.h"
#include "platform/platform.h"

// The linker's symbol at the program's ELF header, the start of its image: a position-independent
// program lies elsewhere in every run, its offsets from here do not.
extern "C" const char __ehdr_start[] __attribute__((visibility("hidden")));

namespace {

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

int pieceCount;
char** pieces;
bool heldBack;
int input = kStandardInput;

uint16_t ErrorNumber(int error) {
  if (error == ENOSPC || error == EFBIG) return platform::kDiskFull;
  return static_cast<uint16_t>(error);
}

void OnInterrupt(int) { OnBreakRequest(); }

// A signal (a break, a stop and continue) may cut a write short, and an output that is non-blocking
// may be full: it goes on, so that only an error or an output that takes nothing more ends it early.
// The frame learns of a break once it is done.
uint16_t WriteAll(int fd, const char* bytes, size_t count, size_t* written) {
  size_t done = 0;
  while (done < count) {
    const ssize_t taken = write(fd, bytes + done, count - done);
    if (taken == 0) break;
    if (taken > 0) {
      done += static_cast<size_t>(taken);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Inherited non-blocking (a parent's O_NONBLOCK on a shared pipe): wait, as a blocking one does.
      struct pollfd output = {fd, POLLOUT, 0};
      if (poll(&output, 1, -1) < 0 && errno != EINTR) {
        *written = done;
        return ErrorNumber(errno);
      }
    } else if (errno != EINTR) {
      *written = done;
      return ErrorNumber(errno);
    }
  }
  *written = done;
  return 0;
}

}  // namespace

namespace platform {

size_t CommandLinePieceCount() { return pieceCount > 1 ? static_cast<size_t>(pieceCount - 1) : 0; }

Text CommandLinePiece(size_t index) {
  const char* piece = pieces[index + 1];
  return Text{piece, strlen(piece)};
}

LineEnd OutputLineEnd() { return LineEnd::kLf; }
Drawing OutputDrawing() { return Drawing::kUtf8; }
bool OutputHeldBack() { return heldBack; }
Text ExamplesPlace() { return Literal(DAYNUMBER_DOCDIR); }
bool LongOptions() { return true; }

uint16_t WriteStandardOutput(const char* bytes, size_t count, size_t* written) {
  return WriteAll(kStandardOutput, bytes, count, written);
}

uint16_t OpenInput(Text name) {
  // The name as a C string: it comes from the command line, which carries no NUL.
  char path[4096];
  if (name.size >= sizeof path) return ENAMETOOLONG;
  memcpy(path, name.bytes, name.size);
  path[name.size] = '\0';
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return static_cast<uint16_t>(errno);
  input = fd;
  return 0;
}

uint16_t ReadInput(char* into, size_t room, size_t* got) {
  for (;;) {
    const ssize_t taken = read(input, into, room);
    if (taken >= 0) {
      *got = static_cast<size_t>(taken);
      return 0;
    }
    if (errno != EINTR) return static_cast<uint16_t>(errno);
  }
}

void WriteStandardError(const char* bytes, size_t count) {
  size_t written;
  WriteAll(kStandardError, bytes, count, &written);
}

Text ErrorText(uint16_t error) {
  const char* text = strerror(error);
  return Text{text, strlen(text)};
}

uint32_t CodeLocation(const void* address) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(__ehdr_start));
}

// One system call: a SIGINT before it finds the program's end begun and changes nothing, and one
// during it is never handled, as the process is already ending, so no break ends the run twice.
void EndProcess(uint16_t status) { _exit(status & 0xFF); }

void EndOnBreak() {
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  sigaction(SIGINT, &action, nullptr);
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
  kill(getpid(), SIGINT);
  _exit(255);  // not reached: SIGINT at its default ends the process before kill returns
}

// The break interrupts the program and never returns to it once it holds the output.
void AwaitEnd() { EndOnBreak(); }

}  // namespace platform

int main(int argc, char** argv) {
  pieceCount = argc;
  pieces = argv;
  // A closed pipe and a file-size limit are failed writes like any other, reported with their numbers.
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
  sigaction(SIGXFSZ, &action, nullptr);
  // Started with the break ignored (a script's background job, `trap '' INT`): it stays so, as asked, and
  // without a handler in place even for a moment, which a break then could reach.
  struct sigaction inherited;
  sigaction(SIGINT, nullptr, &inherited);
  if (inherited.sa_handler != SIG_IGN) {
    // A second break must be able to end the first one's passing on of held output.
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_NODEFER;
    sigaction(SIGINT, &action, nullptr);
  }
  heldBack = isatty(kStandardOutput) == 0;
  ProgramEntry();
}
