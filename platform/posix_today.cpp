// POSIX: today's local date from the real-time clock, past 2038 and 2106 alike (a 64-bit time_t),
// and never from a zone file that the C library cannot read safely.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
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

// The clock's seconds in 32 bits run out on 19 January 2038 (signed) and 7 February 2106 (unsigned).
static_assert(sizeof(time_t) >= 8, "a 32-bit time_t: build with -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64");

namespace {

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

}  // namespace platform
