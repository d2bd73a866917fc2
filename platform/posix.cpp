// POSIX: argv pieces, localtime, write(2) on fd 1, SIGINT as the break.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <setjmp.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix_zone.h"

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

// Zone files are a few kilobytes; a larger one is no zone file to hand to the C library.
unsigned char zoneBytes[64 * 1024];

// The file as the C library maps it, a regular one with something in it; -1 where it maps none.
int OpenZoneFile(const char* path) {
  // Non-blocking, as the C library opens it, so that a FIFO named by TZ never waits; no O_CLOEXEC, as
  // no exec follows and musl would add an fcntl(2) for it.
  const int file = open(path, O_RDONLY | O_NONBLOCK);
  if (file < 0) return -1;
  struct stat status;
  if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) return file;
  close(file);
  return -1;
}

// The zone file that TZ sends the C library to, open; -1 for none.
int OpenTheZoneFile() {
  const zone::Lookup lookup = zone::LookUp(getenv("TZ"), getauxval(AT_SECURE) != 0);
  if (lookup.path != nullptr) return OpenZoneFile(lookup.path);
  if (lookup.name == nullptr) return -1;
  for (const char* folder : zone::kFolders) {
    char path[32 + NAME_MAX + 1];
    const size_t folderSize = strlen(folder);
    memcpy(path, folder, folderSize);
    memcpy(path + folderSize, lookup.name, strlen(lookup.name) + 1);
    const int file = OpenZoneFile(path);
    if (file >= 0) return file;
  }
  return -1;
}

// Whether the C library may read what TZ names: no file (it reads TZ itself, or takes UTC) or a
// sound one, read whole in one read(2) as a regular file gives it.
bool ZoneFileIsSafe() {
  const int file = OpenTheZoneFile();
  if (file < 0) return true;
  ssize_t size;
  do {
    size = read(file, zoneBytes, sizeof zoneBytes);
  } while (size < 0 && errno == EINTR);
  close(file);
  return size > 0 && static_cast<size_t>(size) < sizeof zoneBytes &&
         zone::IsSound(zoneBytes, static_cast<size_t>(size));
}

jmp_buf zoneFault;
[[noreturn]] void OnZoneFault(int) { longjmp(zoneFault, 1); }

// localtime_r; the C library maps the zone file afresh, so where it was changed since the check
// (cut short, rewritten) and reading it faults, the date in UTC instead. SA_NODEFER leaves the
// mask as it was when the jump comes back.
struct tm* LocalTimeOrUtc(const time_t* now, struct tm* date) {
  struct sigaction guard = {}, segmentation, bus;
  sigemptyset(&guard.sa_mask);
  guard.sa_handler = OnZoneFault;
  guard.sa_flags = SA_NODEFER;
  sigaction(SIGSEGV, &guard, &segmentation);
  sigaction(SIGBUS, &guard, &bus);
  struct tm* result;
  if (setjmp(zoneFault) == 0) {
    result = localtime_r(now, date);
  } else {
    result = gmtime_r(now, date);
  }
  sigaction(SIGSEGV, &segmentation, nullptr);
  sigaction(SIGBUS, &bus, nullptr);
  return result;
}

}  // namespace

namespace platform {

size_t CommandLinePieceCount() { return pieceCount > 1 ? static_cast<size_t>(pieceCount - 1) : 0; }

Text CommandLinePiece(size_t index) {
  const char* piece = pieces[index + 1];
  return Text{piece, strlen(piece)};
}

// A zone file that the C library cannot read safely gives the date in UTC, as glibc gives it.
LocalDate Today() {
  const time_t now = time(nullptr);
  struct tm local;
  const struct tm* found = ZoneFileIsSafe() ? LocalTimeOrUtc(&now, &local) : gmtime_r(&now, &local);
  if (found == nullptr) return LocalDate{INT32_MIN, 1, 1};
  const long long year = local.tm_year + 1900LL;
  return LocalDate{year > INT32_MAX ? INT32_MAX : static_cast<int32_t>(year), local.tm_mon + 1,
                   local.tm_mday};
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
