// POSIX: argv pieces, write(2) on fd 1, SIGINT as the break; today's date is posix_today.cpp's.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include "frame/entry.h"
#include "platform/platform.h"

namespace {

constexpr int kStandardOutput = 1;
constexpr uint16_t kDiskFull = 101;

int pieceCount;
char** pieces;
bool heldBack;

uint16_t ErrorNumber(int error) {
  if (error == ENOSPC || error == EFBIG) return kDiskFull;
  return static_cast<uint16_t>(error);
}

void OnInterrupt(int) { OnBreakRequest(); }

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
Text ExamplesPlace() { return Literal("/usr/share/doc/daynumber-tools"); }
bool LongOptions() { return true; }

// A signal (a break, a stop and continue) may cut a write short, and an output that is non-blocking
// may be full: it goes on, so that only an error or an output that takes nothing more ends it early.
// The frame learns of a break once it is done.
uint16_t WriteStandardOutput(const char* bytes, size_t count, size_t* written) {
  size_t done = 0;
  while (done < count) {
    const ssize_t taken = write(kStandardOutput, bytes + done, count - done);
    if (taken == 0) break;
    if (taken > 0) {
      done += static_cast<size_t>(taken);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Inherited non-blocking (a parent's O_NONBLOCK on a shared pipe): wait, as a blocking one does.
      struct pollfd output = {kStandardOutput, POLLOUT, 0};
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

uint32_t CodeLocation(const void* address) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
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
