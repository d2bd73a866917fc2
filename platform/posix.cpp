// POSIX: argv pieces, localtime, write(2) on fd 1 held back unless a terminal, SIGINT as the break.
#include <errno.h>
#include <signal.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

constexpr int kStandardOutput = 1;
constexpr uint16_t kShortWrite = 101;  // a file took fewer bytes than offered, the disk is full
constexpr uint8_t kBreakStatus = 255;

int pieceCount;
char** pieces;
bool holdBack;

// The held bytes [heldStart, heldEnd) are shared with the break handler, which may run at any point.
char held[4096];
volatile size_t heldStart;
volatile size_t heldEnd;
volatile sig_atomic_t inWrite;
volatile sig_atomic_t breakPending;
volatile sig_atomic_t breaking;

uint16_t ErrorNumber(int error) {
  if (error == ENOSPC || error == EFBIG) return kShortWrite;
  return static_cast<uint16_t>(error);
}

// Writes the held bytes, ignoring failure, and ends with the break status. Async-signal-safe.
[[noreturn]] void EndOnBreak() {
  breaking = 1;
  while (heldStart < heldEnd) {
    const ssize_t written = write(kStandardOutput, held + heldStart, heldEnd - heldStart);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    heldStart = heldStart + static_cast<size_t>(written);
  }
  _exit(kBreakStatus);
}

void OnBreak(int) {
  if (breaking) _exit(kBreakStatus);
  // A write in progress may already have handed part of its bytes on: let it return and count them.
  if (inWrite) {
    breakPending = 1;
    return;
  }
  EndOnBreak();
}

// One write(2); the count of bytes taken, or -1 with errno. Ends the run if a break came meanwhile.
ssize_t WriteOnce(const char* bytes, size_t count, bool fromHeld) {
  inWrite = 1;
  const ssize_t written = write(kStandardOutput, bytes, count);
  const int error = errno;
  if (fromHeld && written > 0) heldStart = heldStart + static_cast<size_t>(written);
  inWrite = 0;
  if (breakPending) EndOnBreak();
  errno = error;
  return written;
}

uint16_t WriteAll(const char* bytes, size_t count, bool fromHeld) {
  while (count > 0) {
    const ssize_t written = WriteOnce(bytes, count, fromHeld);
    if (written < 0) {
      if (errno == EINTR) continue;
      return ErrorNumber(errno);
    }
    if (static_cast<size_t>(written) < count) return kShortWrite;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  return 0;
}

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

uint16_t WriteOutput(const char* bytes, size_t count) {
  if (!holdBack) return WriteAll(bytes, count, false);
  while (count > 0) {
    if (heldEnd == sizeof held) {
      const uint16_t error = PassOnHeldOutput();
      if (error != 0) return error;
    }
    size_t room = sizeof held - heldEnd;
    if (room > count) room = count;
    memcpy(held + heldEnd, bytes, room);
    heldEnd = heldEnd + room;  // only now may the break handler pass these bytes on
    bytes += room;
    count -= room;
  }
  return 0;
}

uint16_t PassOnHeldOutput() {
  const uint16_t error = WriteAll(held + heldStart, heldEnd - heldStart, true);
  // Whatever could not go is dropped, so that nothing comes out twice or after an error line.
  heldEnd = 0;
  heldStart = 0;
  return error;
}

uint32_t CodeLocation(const void* address) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

void EndProcess(uint16_t status) { _exit(status & 0xFF); }

}  // namespace platform

int main(int argc, char** argv) {
  pieceCount = argc;
  pieces = argv;
  // A closed pipe is a failed write like any other, reported with its error number.
  signal(SIGPIPE, SIG_IGN);
  struct sigaction onBreak = {};
  onBreak.sa_handler = OnBreak;  // no SA_RESTART: a write blocked on a full pipe must return
  sigemptyset(&onBreak.sa_mask);
  sigaction(SIGINT, &onBreak, nullptr);
  holdBack = isatty(kStandardOutput) == 0;
  ProgramEntry();
}
