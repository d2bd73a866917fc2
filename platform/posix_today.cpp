// POSIX: today's local date from the real-time clock and the zone data, read by the program itself
// (zone_reader.cpp) rather than by the C library, whose readers misread and trust zone files; past
// 2038 and 2106 alike (a 64-bit time_t).
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix_zone.h"
#include "platform/zone_reader.h"

extern char** environ;

// The clock's seconds in 32 bits run out on 19 January 2038 (signed) and 7 February 2106 (unsigned).
static_assert(sizeof(time_t) >= 8, "a 32-bit time_t: build with -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64");

namespace {

// Zone files are a few kilobytes: one read of a file that fits here, and only a larger one maps more.
unsigned char zoneBytes[64 * 1024];

// TZ and TZDIR in one pass over the environment (null where unset); getenv would make two.
struct ZoneVariables {
  const char* tz;
  const char* tzdir;
};
ZoneVariables FindZoneVariables() {
  ZoneVariables found = {nullptr, nullptr};
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* e = *entry;
    if (e[0] != 'T' || e[1] != 'Z') continue;
    if (e[2] == '=' && found.tz == nullptr) found.tz = e + 3;
    if (e[2] == 'D' && e[3] == 'I' && e[4] == 'R' && e[5] == '=' && found.tzdir == nullptr) found.tzdir = e + 6;
  }
  return found;
}

// Reads into bytes + *have until it holds `want` bytes or the file ends.
void ReadUpTo(int file, unsigned char* bytes, size_t want, size_t* have) {
  while (*have < want) {
    const ssize_t got = read(file, bytes + *have, want - *have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    *have += static_cast<size_t>(got);
  }
}

// The offset at `at` from the file, read as far as its headers say it reaches: a regular file only,
// opened without blocking (a FIFO with no writer, a device), with no more than open, fstat, read and
// close for a file that fits zoneBytes. False where there is no sound file to read.
bool OffsetFromFile(const char* path, int64_t at, int64_t* offset) {
  // No O_CLOEXEC: no exec follows, and musl would add an fcntl(2) for it.
  const int file = open(path, O_RDONLY | O_NONBLOCK);
  if (file < 0) return false;
  struct stat status;
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(file);
    return false;
  }
  const uint64_t fileSize = status.st_size > 0 ? static_cast<uint64_t>(status.st_size) : 0;
  unsigned char* bytes = zoneBytes;
  size_t capacity = sizeof zoneBytes;
  size_t have = 0;
  uint64_t want = fileSize < capacity ? fileSize : capacity;
  bool readable = true;
  while (readable) {
    if (want > capacity) {
      // Past zoneBytes: an anonymous mapping, read into as zoneBytes is, never the file mapped, so
      // that a file cut short meanwhile is a short read rather than a fault.
      if (want > SIZE_MAX / 2) {
        readable = false;
        break;
      }
      void* larger =
          mmap(nullptr, static_cast<size_t>(want), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (larger == MAP_FAILED) {
        readable = false;
        break;
      }
      memcpy(larger, bytes, have);
      if (bytes != zoneBytes) munmap(bytes, capacity);
      bytes = static_cast<unsigned char*>(larger);
      capacity = static_cast<size_t>(want);
    }
    ReadUpTo(file, bytes, static_cast<size_t>(want), &have);
    if (have < want) break;  // the file ends sooner than fstat said: what was read is the file
    uint64_t more = zone::BytesWanted(bytes, have);
    if (more > fileSize) more = fileSize;
    if (more <= have) break;
    want = more;
  }
  close(file);
  readable = readable && zone::OffsetInFile(bytes, have, at, offset);
  if (bytes != zoneBytes) munmap(bytes, capacity);
  return readable;
}

// The file folder/name; false where the path is longer than the kernel takes (ENAMETOOLONG, as
// glibc's open of it gets), so that the buffer cannot overflow.
bool OffsetFromFileIn(const char* folder, const char* name, int64_t at, int64_t* offset) {
  if (folder == nullptr) return OffsetFromFile(name, at, offset);
  char path[PATH_MAX];
  const size_t folderSize = strlen(folder), nameSize = strlen(name);
  if (folderSize >= sizeof path || nameSize >= sizeof path - folderSize - 1) return false;
  memcpy(path, folder, folderSize);
  path[folderSize] = '/';
  memcpy(path + folderSize + 1, name, nameSize + 1);
  return OffsetFromFile(path, at, offset);
}

// Seconds east of UTC at `at` for the zone TZ names; 0, UTC, where neither a sound file nor a
// well-formed rule gives it, as glibc takes such a zone.
int64_t ZoneOffset(int64_t at) {
  const ZoneVariables variables = FindZoneVariables();
  const zone::Source source = zone::Find(variables.tz, variables.tzdir, getauxval(AT_SECURE) != 0);
  int64_t offset;
  if (source.name != nullptr && OffsetFromFileIn(source.folder, source.name, at, &offset)) return offset;
  if (source.rule != nullptr && zone::OffsetInRule(source.rule, strlen(source.rule), at, &offset)) return offset;
  return 0;
}

}  // namespace

namespace platform {

LocalDate Today() {
  const time_t now = time(nullptr);
  const int64_t at = now < zone::kEarliest ? zone::kEarliest : now > zone::kLatest ? zone::kLatest : now;
  const int64_t local = at + ZoneOffset(at);
  const zone::CivilDate date = zone::DateOfDay(local / 86400 - (local % 86400 < 0 ? 1 : 0));
  const int64_t year = date.year > INT32_MAX ? INT32_MAX : date.year < INT32_MIN ? INT32_MIN : date.year;
  return LocalDate{static_cast<int32_t>(year), date.month, date.day};
}

}  // namespace platform
