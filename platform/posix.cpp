// POSIX: argv pieces, localtime, write(2) on fd 1, SIGINT as the break.
#include <errno.h>
#include <signal.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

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

LocalDate Today() {
  const time_t now = time(nullptr);
  struct tm local;
  if (localtime_r(&now, &local) == nullptr) return LocalDate{INT32_MIN, 1, 1};
  const long long year = local.tm_year + 1900LL;
  return LocalDate{year > INT32_MAX ? INT32_MAX : static_cast<int32_t>(year), local.tm_mon + 1,
                   local.tm_mday};
}

LineEnd OutputLineEnd() { return LineEnd::kLf; }
Drawing OutputDrawing() { return Drawing::kUtf8; }
bool OutputHeldBack() { return heldBack; }

uint16_t WriteStandardOutput(const char* bytes, size_t count, size_t* written) {
  for (;;) {
    const ssize_t taken = write(kStandardOutput, bytes, count);
    *written = taken > 0 ? static_cast<size_t>(taken) : 0;
    if (taken >= 0) return 0;
    // Interrupted before a byte went: the frame learns of a break once the write is done.
    if (errno != EINTR) return ErrorNumber(errno);
  }
}

uint32_t CodeLocation(const void* address) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

void EndProcess(uint16_t status) { _exit(status & 0xFF); }

void AwaitEnd() { _exit(255); }  // a second SIGINT while the first passes on held output

}  // namespace platform

int main(int argc, char** argv) {
  pieceCount = argc;
  pieces = argv;
  // A closed pipe is a failed write like any other, reported with its error number.
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
  action.sa_handler = OnInterrupt;
  sigaction(SIGINT, &action, nullptr);
  heldBack = isatty(kStandardOutput) == 0;
  ProgramEntry();
}
