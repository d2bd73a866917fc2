// Every zone file of the system read by the program's own reader against the readers users trust:
// Python's zoneinfo, and for the files with leap seconds (right/...), which zoneinfo does not apply,
// the test's own glibc's localtime. The reference instants and answers come from one Python run.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/zone_reader.h"

namespace {

constexpr const char* kZones = "/usr/share/zoneinfo";

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Days from 1970 to the date, apart from the reader's own.
long long DaysFrom1970(long long year, int month, int day) {
  static const int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const long long y = year - 1;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return y * 365 + y / 4 - y / 100 + y / 400 - 719162 + kBefore[month - 1] + (leap && month > 2 ? 1 : 0) + day - 1;
}

struct Answer {
  long long offset;
  long long date;  // yyyymmdd
};

// glibc's local time for TZ as set: its leap second shown as :60 counts as the :59 before it.
Answer GlibcAt(long long seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm local;
  localtime_r(&t, &local);
  const long long year = local.tm_year + 1900LL;
  const long long wall = DaysFrom1970(year, local.tm_mon + 1, local.tm_mday) * 86400 + local.tm_hour * 3600 +
                         local.tm_min * 60 + (local.tm_sec > 59 ? 59 : local.tm_sec);
  return Answer{wall - seconds, year * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday};
}

Answer ReaderAt(const std::string& bytes, long long seconds, bool* sound) {
  int64_t offset = 0;
  // A copy of the exact size, so that AddressSanitizer sees a read past the end.
  const std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size()]);
  memcpy(copy.get(), bytes.data(), bytes.size());
  *sound = zone::OffsetInFile(copy.get(), bytes.size(), seconds, &offset);
  const long long local = seconds + offset;
  const zone::CivilDate date = zone::DateOfDay(local / 86400 - (local % 86400 < 0 ? 1 : 0));
  return Answer{offset, date.year * 10000 + date.month * 100 + date.day};
}

// What one run of the oracle over a folder found.
struct Tally {
  long long files = 0, leapFiles = 0, instants = 0, wrong = 0;
  long long refused = 0;        // by zoneinfo, and by the reader too
  long long refusedByUs = 0;    // by the reader only: files that break a rule of RFC 8536 zoneinfo does not check
  long long acceptedByUs = 0;   // by the reader only
  std::string acceptedNames;
};

// The oracle over every file under folder; each instant's offset and local date compared.
Tally Compare(const std::string& folder, const char* options = "") {
  Tally tally;
  // Debian's python3 where it is there, as users have it.
  const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3 " : "python3 ";
  const std::string command = python + std::string(ORACLE_SCRIPT) + " " + folder + options;
  FILE* oracle = popen(command.c_str(), "r");
  if (oracle == nullptr) {
    ADD_FAILURE() << command;
    return tally;
  }
  const char* const savedZone = getenv("TZ");
  const std::string original = savedZone != nullptr ? savedZone : "";
  std::string path, bytes;
  bool leaps = false, counted = false;
  char line[4200];
  while (fgets(line, sizeof line, oracle) != nullptr) {
    if (line[0] == 'F' || line[0] == 'R') {
      char* end = line[0] == 'F' ? strrchr(line, ' ') : line + strlen(line) - 1;
      path.assign(line + 2, end);
      bytes = Contents(path);
      bool sound;
      ReaderAt(bytes, 0, &sound);
      if (line[0] == 'R') {
        if (sound) {
          ++tally.acceptedByUs;
          tally.acceptedNames += " " + path.substr(path.rfind('/') + 1);
        } else {
          ++tally.refused;
        }
        continue;
      }
      ++tally.files;
      counted = sound;
      if (!sound) ++tally.refusedByUs;
      leaps = end[1] == '1';
      if (leaps) {
        ++tally.leapFiles;
        setenv("TZ", path.c_str(), 1);
        tzset();
      }
      continue;
    }
    if (!counted) continue;
    char* rest;
    const long long seconds = strtoll(line, &rest, 10);
    Answer expected;
    if (leaps) {
      expected = GlibcAt(seconds);
    } else {
      expected.offset = strtoll(rest, &rest, 10);
      expected.date = strtoll(rest, &rest, 10);
    }
    bool sound;
    const Answer got = ReaderAt(bytes, seconds, &sound);
    ++tally.instants;
    if (!sound || got.offset != expected.offset || got.date != expected.date) {
      if (++tally.wrong <= 40) {
        ADD_FAILURE() << path << " at " << seconds << ": " << (sound ? "" : "unsound, ") << "offset " << got.offset
                      << ", " << got.date << "; the reference " << expected.offset << ", " << expected.date;
      }
    }
  }
  EXPECT_EQ(pclose(oracle), 0) << command << " (it needs python3 with zoneinfo)";
  if (savedZone != nullptr) {
    setenv("TZ", original.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  return tally;
}

TEST(ZoneOracle, EverySystemFileAtItsTransitionsItsMidnightsAndOverTwoCenturies) {
  if (!std::filesystem::is_directory(kZones)) GTEST_SKIP() << "no time-zone data in " << kZones;
  const Tally tally = Compare(kZones);
  EXPECT_EQ(tally.wrong, 0) << "of " << tally.instants << " instants";
  EXPECT_EQ(tally.refusedByUs + tally.acceptedByUs + tally.refused, 0) << tally.acceptedNames;
  EXPECT_GT(tally.files, 0);
  printf("%lld files (%lld with leap seconds, against glibc), %lld instants\n", tally.files, tally.leapFiles,
         tally.instants);
}

std::string WithCount(std::string file, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) file[at + i] = static_cast<char>(value >> (24 - 8 * i));
  return file;
}
uint32_t CountAt(const std::string& file, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(file[at + i]);
  return value;
}

// Real files damaged as a fuzzer would: each count of the 64-bit header one more, one less and zero,
// version bytes, other footers, a type out of range. Where zoneinfo reads the result, the reader
// gives its answers, and glibc's where zoneinfo parts from glibc and RFC 8536 (a footer that the last
// type does not match); where zoneinfo refuses it, so does the reader. The reader refuses more only
// what breaks RFC 8536 (a version byte of '1', a footer that is no rule).
TEST(ZoneOracle, DamagedFilesAsZoneinfoReadsThem) {
  if (!std::filesystem::is_directory(kZones)) GTEST_SKIP() << "no time-zone data in " << kZones;
  std::string folder = testing::TempDir() + "daynumber-damaged-XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  int made = 0;
  const auto write = [&](const std::string& bytes, const char* suffix = "") {
    std::ofstream(folder + "/" + std::to_string(made++) + suffix, std::ios::binary) << bytes;
  };
  for (const char* name : {"Europe/Berlin", "America/Sao_Paulo", "Australia/Lord_Howe", "Pacific/Apia", "Asia/Tehran",
                           "America/Godthab", "Africa/Casablanca"}) {
    const std::string whole = Contents(std::string(kZones) + "/" + name);
    if (whole.size() < 44) continue;
    const size_t second = 44 + CountAt(whole, 32) * 5 + CountAt(whole, 36) * 6 + CountAt(whole, 40) +
                          CountAt(whole, 28) * 8 + CountAt(whole, 24) + CountAt(whole, 20);
    for (size_t count = 0; count < 6; ++count) {
      const size_t at = second + 20 + count * 4;
      const uint32_t original = CountAt(whole, at);
      for (const uint32_t changed : {original + 1, original - 1, 0u}) {
        if (changed != original && changed < 100000) write(WithCount(whole, at, changed));
      }
    }
    for (const char version : {'\0', '2', '3', '4', '5', '1', 'x'}) write(std::string(whole).replace(4, 1, 1, version));
    const size_t footer = whole.rfind('\n', whole.size() - 2);
    // Other footers, which the last type does not match: zoneinfo keeps the type at the last
    // transition (and after it for a fixed offset), glibc and RFC 8536 take the footer.
    for (const char* rule : {"", "<+14>-14", "EST5EDT,M3.2.0,M11.1.0", "AAA3BBB,J60,J300/2", "AAA-1BBB,0/0,J365/25",
                             "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", "IST-1GMT0,M10.5.0,M3.5.0/1", "CET-1CEST,M3.5.0",
                             "AAA-1BBB,M3.5.0/167,M10.5.0/-167"}) {
      write(whole.substr(0, footer + 1) + rule + "\n", ".glibc");
    }
    const uint32_t times = CountAt(whole, second + 32), types = CountAt(whole, second + 36);
    if (times > 3) write(std::string(whole).replace(second + 44 + times * 8 + 3, 1, 1, static_cast<char>(types)));
    write(whole.substr(0, footer));  // no footer
  }
  // Python 3.11's own C reader crashes on some of them: its pure Python one reads them.
  const Tally tally = Compare(folder, " pure");
  std::filesystem::remove_all(folder);
  EXPECT_EQ(tally.wrong, 0) << "of " << tally.instants << " instants";
  EXPECT_EQ(tally.acceptedByUs, 0) << tally.acceptedNames;
  printf("%d damaged files: %lld read by both (%lld instants), %lld refused by both, %lld by the reader only, "
         "%lld read by the reader only:%s\n",
         made, tally.files - tally.refusedByUs, tally.instants, tally.refused, tally.refusedByUs, tally.acceptedByUs,
         tally.acceptedNames.c_str());
}

}  // namespace
