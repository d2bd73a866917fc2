// Today's date from the real binaries with zone files sound and broken: named by TZ (with and without
// TZDIR, by path and by name, a FIFO, a directory, a device, a loop), bound over /etc/localtime in a
// private mount namespace, changed while the program reads it; and the system calls it makes for it.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/user.h>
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
#include <iterator>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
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
      {"a version 1 file ending in a newline", File({'\0', ""}) + "\n", true},
      {"a version 1 file, no footer", File({'\0', ""}), true},
      {"followed by zeros past 64 KiB", v2 + std::string(70000, '\0'), true},
      {"a footer without its end", v2.substr(0, v2.size() - 1), false},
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
  // No regular file there: UTC, at once.
  const std::string fifo = folder.path + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& special : {fifo, std::string("/dev/zero")}) {
    boundFile = special;
    ExpectToday([&] { return BothPrograms(launch); }, "", special);
  }
}

std::string childFolder;  // TZDIR for the programs, or unset where empty
void SetZoneAndFolder() {
  SetZone();
  if (childFolder.empty()) {
    unsetenv("TZDIR");
  } else {
    setenv("TZDIR", childFolder.c_str(), 1);
  }
}

// Where TZ and TZDIR send the programs, as glibc and tzcode find the zone: the answer is the zone of
// a file (its path), a rule, or UTC ("").
TEST(ZoneFiles, FoundAsTheReferenceReadersFindThem) {
  const Folder folder;
  const std::string plus14 = folder.Written("plus14", File({'2', "<+14>-14"}));
  const std::string minus12 = folder.Written("minus12", File({'2', "<-12>12"}));
  std::filesystem::create_directory(folder.path + "/sub");
  folder.Written("sub/plus14", File({'2', "<+14>-14"}));
  folder.Written("a,b", File({'2', "<+14>-14"}));
  folder.Written("cut", File({'2', "<+14>-14"}).substr(0, 60));
  const std::string longest(255, 'n');
  folder.Written(longest, File({'2', "<+14>-14"}));
  const std::string locked = folder.Written("locked", File({'2', "<+14>-14"}));
  chmod(locked.c_str(), 0);
  const bool lockedReadable = access(locked.c_str(), R_OK) == 0;  // as root
  ASSERT_EQ(mkfifo((folder.path + "/fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(folder.path + "/dir");
  std::filesystem::create_symlink("loop", folder.path + "/loop");
  const std::string system = "/usr/share/zoneinfo/";
  const bool systemZones = std::filesystem::exists(system + "Japan");
  const struct {
    std::string tz;
    bool tzdir;         // TZDIR set to the test's folder
    std::string zone;   // the file or rule that gives the date; "" UTC
  } rows[] = {
      {plus14, false, plus14},
      {":" + plus14, false, plus14},
      {"plus14", true, plus14},
      {":plus14", true, plus14},
      {"sub/plus14", true, plus14},
      {"./sub/plus14", true, plus14},  // under TZDIR, not the working folder
      {"sub/../minus12", true, minus12},
      {folder.path + "/a,b", false, plus14},
      {"a,b", true, plus14},
      {longest, true, plus14},
      {std::string(4096, 'n'), true, ""},
      {folder.path + "/" + std::string(4100, 'n'), false, ""},
      {"cut", true, ""},
      {folder.path + "/cut", false, ""},
      {"locked", true, lockedReadable ? plus14 : ""},
      {"fifo", true, ""},
      {"dir", true, ""},
      {"/dev/zero", false, ""},
      {"loop", true, ""},
      {"missing", true, ""},
      {"", false, ""},
      {"<-12>12", true, "<-12>12"},  // no such file: the rule
      {"EST5EDT", true, "EST5EDT"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", false, "CET-1CEST,M3.5.0,M10.5.0/3"},
      {systemZones ? "Japan" : "", false, systemZones ? system + "Japan" : ""},
      {systemZones ? "NZ" : "", false, systemZones ? system + "NZ" : ""},
      {systemZones ? "EST5EDT" : "", false, systemZones ? system + "EST5EDT" : ""},
      {systemZones ? "right/Asia/Tokyo" : "", false, systemZones ? system + "right/Asia/Tokyo" : ""},
      {systemZones ? "posix/Pacific/Kiritimati" : "", false, systemZones ? system + "Pacific/Kiritimati" : ""},
  };
  const process::Launch launch{{}, SetZoneAndFolder};
  for (const auto& row : rows) {
    childZone = row.tz;
    childFolder = row.tzdir ? folder.path : "";
    const std::string shown = row.tz.substr(0, 60) + (row.tzdir ? ", TZDIR set" : "");
    // An empty TZ is set, not unset: the programs give UTC for it.
    const process::Launch empty{{}, [] { setenv("TZ", "", 1); unsetenv("TZDIR"); }};
    ExpectToday([&] { return BothPrograms(row.tz.empty() ? empty : launch); }, row.zone, shown);
  }
  childFolder.clear();
}

// prendiva copied set-user-ID root and run as nobody: what it prints, the environment as given.
using Variables = std::vector<std::pair<const char*, std::string>>;
std::string SetUserIdRun(const std::string& program, const Variables& variables) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    unsetenv("TZ");
    unsetenv("TZDIR");
    for (const auto& variable : variables) setenv(variable.first, variable.second.c_str(), 1);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  const std::string output = process::ReadAll(pipeFds[0]);
  process::Wait(pid);
  return output;
}

// A set-user-ID run reads no zone file of the caller's choosing: no path outside the system's zones,
// nothing under TZDIR, nothing up out of the zone folder; the system's own zones it reads.
TEST(ZoneFiles, SetUserIdRunsReadOnlyTheSystemsZones) {
  if (geteuid() != 0 || std::string(EMULATOR) != "") {
    GTEST_SKIP() << "a set-user-ID run needs root to make it, and the real processor (not an emulator)";
  }
  const Folder folder;
  struct statvfs mount;
  if (statvfs(folder.path.c_str(), &mount) != 0 || (mount.f_flag & ST_NOSUID) != 0) {
    GTEST_SKIP() << folder.path << " is on a file system mounted nosuid";
  }
  chmod(folder.path.c_str(), 0755);
  const std::string plus14 = folder.Written("plus14", File({'2', "<+14>-14"}));
  folder.Written("Japan", File({'2', "<-12>12"}));
  const std::string copy = folder.path + "/prendiva";
  std::filesystem::copy_file(process::PathOf("prendiva"), copy);
  ASSERT_EQ(chown(copy.c_str(), 0, 0), 0);
  const bool systemZones = std::filesystem::exists("/usr/share/zoneinfo/Japan");
  const std::string up = "../../../../../../../.." + plus14;
  const struct {
    const char* what;
    Variables variables;
    bool setUserId;
    std::string zone;  // as for FoundAsTheReferenceReadersFindThem
  } rows[] = {
      {"a path of the caller's, not set-user-ID: read", {{"TZ", plus14}}, false, plus14},
      {"a path of the caller's", {{"TZ", plus14}}, true, ""},
      {"a name up out of the zone folder", {{"TZ", up}}, true, ""},
      {"a name under TZDIR, not set-user-ID: read", {{"TZ", "plus14"}, {"TZDIR", folder.path}}, false, plus14},
      {"a name under TZDIR", {{"TZ", "plus14"}, {"TZDIR", folder.path}}, true, ""},
      {"a system zone's name, TZDIR set", {{"TZ", "Japan"}, {"TZDIR", folder.path}}, true,
       systemZones ? "/usr/share/zoneinfo/Japan" : ""},
      {"a system zone's path", {{"TZ", "/usr/share/zoneinfo/Japan"}}, true,
       systemZones ? "/usr/share/zoneinfo/Japan" : ""},
      {"a rule", {{"TZ", "<+14>-14"}}, true, "<+14>-14"},
  };
  for (const auto& row : rows) {
    ASSERT_EQ(chmod(copy.c_str(), row.setUserId ? 04755 : 0755), 0);
    std::string expected;
    for (int attempt = 0; attempt < 2; ++attempt) {
      const std::string output = SetUserIdRun(copy, row.variables);
      const std::string lines = TodaysLines(DateNow(row.zone));
      expected = lines.substr(0, lines.find('\n') + 1);
      if (output == expected || attempt == 1) {
        EXPECT_EQ(output, expected) << row.what;
        break;
      }
    }
  }
}

// The zone costs an open, an fstat, a read and a close, and nothing else: no mapping, no signal handlers.
TEST(ZoneFiles, ReadWithFourSystemCalls) {
  if (!process::StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
  if (std::string(EMULATOR) != "") GTEST_SKIP() << "strace would see the emulator's system calls";
  const Folder folder;
  const std::string path = folder.Written("zone", File({'2', "CET-1CEST,M3.5.0,M10.5.0/3"}));
  const std::string trace = folder.path + "/trace";
  childZone = path;
  const process::Launch launch{{"strace", "-qq", "-o", trace}, SetZone};
  for (const char* program : {"prendiva", "selkomar"}) {
    const std::vector<std::string> arguments =
        std::string(program) == "prendiva" ? std::vector<std::string>{} : std::vector<std::string>{"/set"};
    ASSERT_EQ(process::RunCaptured(program, arguments, launch).status, 0);
    std::ifstream in(trace);
    std::vector<std::string> calls;
    std::string opening;
    bool open = false;
    for (std::string line; std::getline(in, line);) {
      if (!open && line.find(path) != std::string::npos) {
        open = true;
        opening = line;
      }
      if (open) calls.push_back(line.substr(0, line.find('(')));
      if (open && line.compare(0, 6, "close(") == 0) break;
    }
    ASSERT_EQ(calls.size(), 4u) << program;
    EXPECT_TRUE(calls[0] == "open" || calls[0] == "openat") << calls[0];
    EXPECT_TRUE(calls[1] == "fstat" || calls[1] == "newfstatat" || calls[1] == "statx") << calls[1];
    EXPECT_EQ(calls[2], "read");
    EXPECT_EQ(calls[3], "close");
    EXPECT_NE(opening.find("O_NONBLOCK"), std::string::npos) << opening;
  }
}

#if defined(__x86_64__)
void SetZoneAndTrace() {
  SetZone();
  ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
}

// Whether the call now ending opened the zone file: its path in the child's memory.
bool OpensZone(pid_t pid, const user_regs_struct& registers, const std::string& path) {
  const long call = static_cast<long>(registers.orig_rax);
  if (call != SYS_open && call != SYS_openat) return false;
  unsigned long long at = call == SYS_open ? registers.rdi : registers.rsi;
  std::string name;
  for (;;) {
    errno = 0;
    const long word = ptrace(PTRACE_PEEKDATA, pid, reinterpret_cast<void*>(at), nullptr);
    if (errno != 0) return false;
    for (size_t i = 0; i < sizeof word; ++i) {
      const char c = static_cast<char>(word >> (8 * i));
      if (c == '\0') return name == path;
      name += c;
    }
    at += sizeof word;
  }
}

// The traced child on to the end of its open of the zone file, or of the fstat after it.
bool TraceToZoneCall(pid_t pid, const std::string& path, bool fstat) {
  int status;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return false;
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  bool opened = false;
  for (bool entering = true;; entering = !entering) {
    ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) || WSTOPSIG(status) != (SIGTRAP | 0x80)) return false;
    if (entering) continue;
    struct user_regs_struct registers;
    ptrace(PTRACE_GETREGS, pid, nullptr, &registers);
    if (!opened && OpensZone(pid, registers, path)) {
      if (!fstat) return true;
      opened = true;
    } else if (opened) {
      return true;  // the call after the open, the fstat
    }
  }
}

// A sound file changed after the program has opened it or looked at its size: cut to nothing,
// rewritten shorter with a broken one. The program reads only what is there: the date in UTC.
TEST(ZoneFiles, ChangedWhileRead) {
  if (!process::StraceWorks()) GTEST_SKIP() << "ptrace is denied here";
  const struct {
    const char* what;
    bool afterFstat;
    std::string bytes;
  } rows[] = {
      {"cut to nothing once opened", false, ""},
      {"rewritten with a broken file after its size was taken", true, zone_files::kHugeTimesV2},
      {"cut short after its size was taken", true, File({'2', "<+14>-14"}).substr(0, 100)},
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
      ASSERT_TRUE(TraceToZoneCall(pid, path, row.afterFstat));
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
