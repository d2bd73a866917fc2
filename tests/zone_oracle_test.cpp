// Every zone file of the system read by the program's own reader against the readers users trust:
// Python's zoneinfo, and for the files with leap seconds (right/...), which zoneinfo does not apply,
// the test's own glibc's localtime. The reference instants and answers come from one Python run.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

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

TEST(ZoneOracle, EverySystemFileAtItsTransitionsItsMidnightsAndOverTwoCenturies) {
  if (!std::filesystem::is_directory(kZones)) GTEST_SKIP() << "no time-zone data in " << kZones;
  const std::string command = std::string("python3 ") + ORACLE_SCRIPT + " " + kZones;
  FILE* oracle = popen(command.c_str(), "r");
  ASSERT_NE(oracle, nullptr);
  const char* const savedZone = getenv("TZ");
  const std::string original = savedZone != nullptr ? savedZone : "";
  std::string path, bytes;
  bool leaps = false;
  long long files = 0, leapFiles = 0, instants = 0, wrong = 0;
  char line[4200];
  while (fgets(line, sizeof line, oracle) != nullptr) {
    if (line[0] == 'F') {
      char* end = strrchr(line, ' ');
      ASSERT_NE(end, nullptr) << line;
      leaps = end[1] == '1';
      path.assign(line + 2, end);
      bytes = Contents(path);
      ++files;
      if (leaps) {
        ++leapFiles;
        setenv("TZ", path.c_str(), 1);
        tzset();
      }
      continue;
    }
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
    ++instants;
    if (!sound || got.offset != expected.offset || got.date != expected.date) {
      if (++wrong <= 40) {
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
  EXPECT_EQ(wrong, 0) << "of " << instants << " instants";
  EXPECT_GT(files, 0);
  printf("%lld files (%lld with leap seconds, against glibc), %lld instants\n", files, leapFiles, instants);
}

}  // namespace
