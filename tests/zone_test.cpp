// Today's date from the real binaries with zone files sound and broken: named by TZ, bound over
// /etc/localtime in a private mount namespace, and changed while the C library reads it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "tests/process.h"
#include "tests/zone_files.h"

namespace {

using process::Result;
using zone_files::File;

// A folder of the test's own for its zone files, gone with it.
struct Folder {
  std::string path;
  Folder() {
    std::string pattern = testing::TempDir() + "daynumber-zones-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~Folder() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
  std::string Written(const std::string& name, const std::string& bytes) const {
    const std::string file = path + "/" + name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
};

// The date now in the zone of the file at path, as this test's own C library (glibc) reads it, or in UTC.
CalendarDate DateNow(const std::string& path) {
  const time_t now = time(nullptr);
  struct tm date;
  if (path.empty()) {
    gmtime_r(&now, &date);
  } else {
    const char* const saved = getenv("TZ");
    const std::string original = saved != nullptr ? saved : "";
    setenv("TZ", path.c_str(), 1);
    tzset();
    localtime_r(&now, &date);
    if (saved != nullptr) {
      setenv("TZ", original.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  return CalendarDate{static_cast<int16_t>(date.tm_year + 1900), static_cast<int16_t>(date.tm_mon + 1),
                      static_cast<int16_t>(date.tm_mday)};
}

// What `prendiva` and `selkomar /set` print for the date, one after the other.
std::string TodaysLines(CalendarDate date) {
  const auto pad = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return std::to_string(DayNumberFromDate(date)) + "\n@set dd_=" +
         std::to_string(date.day) + "\n@set ddpad_=" + pad(date.day) + "\n@set mm_=" + std::to_string(date.month) +
         "\n@set mmpad_=" + pad(date.month) + "\n@set yyyy_=" + std::to_string(date.year) + "\n";
}

// Both programs on the launch: their outputs one after the other, and 0 or the first other status.
Result BothPrograms(const process::Launch& launch) {
  const Result prendiva = process::RunCaptured("prendiva", {}, launch);
  const Result selkomar = process::RunCaptured("selkomar", {"/set"}, launch);
  return Result{prendiva.output + selkomar.output, prendiva.status != 0 ? prendiva.status : selkomar.status};
}

// Around midnight the date may change between the run and the look: one retry covers it.
void ExpectToday(const std::function<Result()>& run, const std::string& zone, const std::string& what) {
  Result result;
  for (int attempt = 0; attempt < 2; ++attempt) {
    result = run();
    if (result.status == 0 && result.output == TodaysLines(DateNow(zone))) return;
  }
  EXPECT_EQ(result.status, 0) << what;
  EXPECT_EQ(result.output, TodaysLines(DateNow(zone))) << what << (zone.empty() ? ", in UTC" : ", in its zone");
}

std::string childZone;  // TZ for the programs, or unset where empty
std::string boundFile;  // bound over /etc/localtime for them
void SetZone() {
  if (childZone.empty()) {
    unsetenv("TZ");
  } else {
    setenv("TZ", childZone.c_str(), 1);
  }
}
// A mount namespace of the child's own, where /etc/localtime is the file; 77 where it cannot be had.
void BindLocaltime() {
  if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount(boundFile.c_str(), "/etc/localtime", nullptr, MS_BIND, nullptr) != 0) {
    _exit(77);
  }
  unsetenv("TZ");
}

bool CanBindLocaltime(const std::string& file) {
  boundFile = file;
  const pid_t pid = fork();
  if (pid == 0) {
    BindLocaltime();
    _exit(0);
  }
  return process::Wait(pid) == 0;
}

struct ZoneRow {
  const char* what;
  std::string bytes;
  bool sound;  // today in its zone, else in UTC
};

// UTC+14 and UTC-12 are 26 hours apart: at any moment one of them has another date than UTC.
std::vector<ZoneRow> ZoneRows() {
  const std::string v2 = File({'2', "<+14>-14"});
  const size_t second = zone_files::Version1Size();
  std::vector<ZoneRow> rows = {
      {"a version 2 file, UTC+14", v2, true},
      {"a version 2 file, UTC-12", File({'2', "<-12>12"}), true},
      {"the version 2 file with a huge transition count", zone_files::kHugeTimesV2, false},
      {"the version 1 file with a huge transition count", zone_files::kHugeTimesV1, false},
      {"the version 1 file with a huge type count", zone_files::kHugeTypesV1, false},
      {"cut short in its first block", v2.substr(0, 60), false},
      {"cut short in its 64-bit block", v2.substr(0, v2.size() - 40), false},
      {"a huge type count in the 64-bit block", zone_files::WithCount(v2, second + 36, 0x10000000), false},
      {"a huge leap count, 2^32 bytes of them", zone_files::WithCount(v2, 28, 0x20000000), false},
      {"a type index past the types", zone_files::WithByte(v2, second + 44 + 16, 100), false},
      {"a version 1 file ending in a newline", File({'\0', ""}) + "\n", false},
  };
  // The system's own files, where it has them.
  for (const char* name : {"Etc/GMT-14", "Etc/GMT+12"}) {
    std::ifstream in(std::string("/usr/share/zoneinfo/") + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!bytes.empty()) rows.push_back({name, bytes, true});
  }
  return rows;
}

TEST(ZoneFiles, NamedByTz) {
  const Folder folder;
  const process::Launch launch{{}, SetZone};
  int index = 0;
  for (const ZoneRow& row : ZoneRows()) {
    const std::string path = folder.Written("zone" + std::to_string(index++), row.bytes);
    for (const std::string& tz : {path, ":" + path}) {
      childZone = tz;
      ExpectToday([&] { return BothPrograms(launch); }, row.sound ? path : "", std::string(row.what) + ", TZ=" + tz);
    }
  }
}

TEST(ZoneFiles, BoundOverEtcLocaltime) {
  const Folder folder;
  const std::vector<ZoneRow> rows = ZoneRows();
  const std::string first = folder.Written("bound0", rows[0].bytes);
  if (!CanBindLocaltime(first)) {
    GTEST_SKIP() << "no private mount namespace with a file bound over /etc/localtime here (it needs "
                    "CAP_SYS_ADMIN and an /etc/localtime): the zone files are tested through TZ only";
  }
  const process::Launch launch{{}, BindLocaltime};
  int index = 0;
  for (const ZoneRow& row : rows) {
    boundFile = folder.Written("bound" + std::to_string(index++), row.bytes);
    ExpectToday([&] { return BothPrograms(launch); }, row.sound ? boundFile : "", row.what);
  }
}

#if defined(__x86_64__)
void SetZoneAndTrace() {
  SetZone();
  ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
}

// A sound file changed after the program has checked it, before or after the C library maps it
// (rewritten in place with a broken one, cut to nothing): the C library's read faults, and the
// program gives the date in UTC.
TEST(ZoneFiles, ChangedWhileRead) {
  if (!process::StraceWorks()) GTEST_SKIP() << "ptrace is denied here";
  const struct {
    const char* what;
    long call;  // the change comes as the program's first call of this ends
    std::string bytes;
  } rows[] = {
      {"rewritten with a broken file after the check", SYS_read, zone_files::kHugeTimesV2},
      {"cut to nothing once mapped", SYS_mmap, ""},
  };
  const Folder folder;
  const process::Launch launch{{}, SetZoneAndTrace};
  for (const auto& row : rows) {
    for (const char* program : {"prendiva", "selkomar"}) {
      SCOPED_TRACE(std::string(program) + ", " + row.what);
      const std::string path = folder.Written("changing", File({'2', "<+14>-14"}));
      childZone = path;
      int pipeFds[2];
      ASSERT_EQ(pipe(pipeFds), 0);
      const std::vector<std::string> arguments = std::string(program) == "prendiva" ? std::vector<std::string>{}
                                                                                   : std::vector<std::string>{"/set"};
      const pid_t pid = process::Start(program, arguments, pipeFds[1], launch);
      close(pipeFds[1]);
      ASSERT_TRUE(process::TraceToEndOfCall(pid, row.call, 1));
      folder.Written("changing", row.bytes);
      ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
      const std::string output = process::ReadAll(pipeFds[0]);
      EXPECT_EQ(process::Wait(pid), 0);
      const std::string lines = TodaysLines(DateNow(""));
      const size_t split = lines.find('\n') + 1;
      EXPECT_EQ(output, std::string(program) == "prendiva" ? lines.substr(0, split) : lines.substr(split));
    }
  }
}
#endif

}  // namespace
