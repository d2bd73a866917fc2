// The zone reader and the lookup: where TZ sends the program, the POSIX rules against glibc, TZif
// files made byte by byte and real ones damaged in every way.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix_zone.h"
#include "platform/zone_reader.h"
#include "tests/zone_files.h"

namespace {

using zone_files::Block;
using zone_files::File;
using zone_files::Version1Size;
using zone_files::WithByte;
using zone_files::WithCount;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The reader over a copy of exactly the bytes, so that AddressSanitizer sees any read past them.
bool Offset(const std::string& bytes, int64_t at, int64_t* offset) {
  const std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size() + 1]);
  memcpy(copy.get(), bytes.data(), bytes.size());
  return zone::OffsetInFile(copy.get(), bytes.size(), at, offset);
}
bool Sound(const std::string& bytes) {
  int64_t offset;
  return Offset(bytes, 0, &offset);
}

std::string Text(const char* text) { return text == nullptr ? "-" : text; }

TEST(ZoneFind, AsTzcodeAndGlibcFindTheZone) {
  const std::string longName(5000, 'x');
  const struct {
    const char* tz;
    const char* tzdir;
    bool secure;
    const char* folder;
    const char* name;
    const char* rule;
  } rows[] = {
      {nullptr, nullptr, false, nullptr, "/etc/localtime", nullptr},
      {nullptr, "/tmp", true, nullptr, "/etc/localtime", nullptr},
      {"", nullptr, false, nullptr, nullptr, nullptr},
      {":", nullptr, false, nullptr, "/etc/localtime", nullptr},
      {"Europe/Berlin", nullptr, false, "/usr/share/zoneinfo", "Europe/Berlin", "Europe/Berlin"},
      {":Europe/Berlin", nullptr, false, "/usr/share/zoneinfo", "Europe/Berlin", "Europe/Berlin"},
      {"Japan", nullptr, false, "/usr/share/zoneinfo", "Japan", "Japan"},
      {"EST5EDT", nullptr, false, "/usr/share/zoneinfo", "EST5EDT", "EST5EDT"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", nullptr, false, "/usr/share/zoneinfo", "CET-1CEST,M3.5.0,M10.5.0/3",
       "CET-1CEST,M3.5.0,M10.5.0/3"},
      {"Europe/Berlin", "/opt/zones", false, "/opt/zones", "Europe/Berlin", "Europe/Berlin"},
      {"Europe/Berlin", "", false, "/usr/share/zoneinfo", "Europe/Berlin", "Europe/Berlin"},
      {"./Pacific/Kiritimati", nullptr, false, "/usr/share/zoneinfo", "./Pacific/Kiritimati", "./Pacific/Kiritimati"},
      {"Europe/../Asia/Tokyo", nullptr, false, "/usr/share/zoneinfo", "Europe/../Asia/Tokyo", "Europe/../Asia/Tokyo"},
      {"/dir/a,b", nullptr, false, nullptr, "/dir/a,b", "/dir/a,b"},
      {":/tmp/zone", nullptr, false, nullptr, "/tmp/zone", "/tmp/zone"},
      {longName.c_str(), nullptr, false, "/usr/share/zoneinfo", longName.c_str(), longName.c_str()},
      // A set-user-ID run: the system's folder, never TZDIR, no way up out of it, no other path.
      {"Europe/Berlin", "/tmp", true, "/usr/share/zoneinfo", "Europe/Berlin", "Europe/Berlin"},
      {"../../tmp/zone", nullptr, true, "/usr/share/zoneinfo", nullptr, "../../tmp/zone"},
      {"Europe/..", nullptr, true, "/usr/share/zoneinfo", nullptr, "Europe/.."},
      {"a..b/c", nullptr, true, "/usr/share/zoneinfo", "a..b/c", "a..b/c"},
      {"/tmp/zone", nullptr, true, nullptr, nullptr, "/tmp/zone"},
      {"/etc/localtime", nullptr, true, nullptr, "/etc/localtime", "/etc/localtime"},
      {"/usr/share/zoneinfo/Asia/Tokyo", nullptr, true, nullptr, "/usr/share/zoneinfo/Asia/Tokyo",
       "/usr/share/zoneinfo/Asia/Tokyo"},
      {"/usr/share/zoneinfo/../../tmp/zone", nullptr, true, nullptr, nullptr, "/usr/share/zoneinfo/../../tmp/zone"},
  };
  for (const auto& row : rows) {
    const zone::Source source = zone::Find(row.tz, row.tzdir, row.secure);
    const std::string shown = Text(row.tz).substr(0, 40) + (row.secure ? ", set-user-ID" : "");
    EXPECT_EQ(Text(source.name), Text(row.name)) << shown;
    if (source.name != nullptr) EXPECT_EQ(Text(source.folder), Text(row.folder)) << shown;
    EXPECT_EQ(Text(source.rule), Text(row.rule)) << shown;
  }
}

// glibc's offset for TZ as set, the rule read from TZ itself: TZDIR names a folder with no files.
long GlibcOffset(time_t at) {
  struct tm local;
  localtime_r(&at, &local);
  return local.tm_gmtoff;
}

// Over a leap year, a common one and one past 2038 (not before 1970: glibc takes every year before
// it for 1970 there): every six hours, and a second either side of each change the reader finds,
// each found to the second. A change glibc makes elsewhere shows at one of them, and the run stays
// short under an emulator, where glibc's localtime is slow.
std::vector<int64_t> RuleInstants(const char* rule) {
  const auto offsetAt = [rule](int64_t at) {
    int64_t offset = 99;
    zone::OffsetInRule(rule, strlen(rule), at, &offset);
    return offset;
  };
  std::vector<int64_t> instants;
  for (const int64_t yearStart : {int64_t{1704067200}, int64_t{1767225600}, int64_t{2493072000}}) {
    int64_t before = yearStart - 86400 * 2;
    for (int64_t t = before + 3600; t < yearStart + 86400 * 368; before = t, t += 3600) {
      if ((t - yearStart) % 21600 == 0) instants.push_back(t);
      if (offsetAt(t) == offsetAt(before)) continue;
      int64_t low = before, high = t;  // the change after low, at or before high
      while (high - low > 1) {
        const int64_t middle = low + (high - low) / 2;
        (offsetAt(middle) == offsetAt(low) ? low : high) = middle;
      }
      instants.insert(instants.end(), {high - 1, high, high + 1});
    }
  }
  return instants;
}

TEST(ZoneRule, AsGlibcReadsTzItself) {
  const char* rules[] = {
      "CET-1CEST,M3.5.0,M10.5.0/3",
      "EST5EDT,M3.2.0,M11.1.0",
      "EST5EDT",  // the US rule where no dates are given
      "AAA3BBB",
      "NZST-12NZDT,M9.5.0,M4.1.0/3",
      "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1",
      "IST-2IDT,M3.4.4/26,M10.5.0",
      "IST-1GMT0,M10.5.0,M3.5.0/1",  // negative DST: standard time in summer
      "<+14>-14",
      "<-12>12",
      "UTC0",
      "AAA-24",
      "AAA24",
      "AAA+5:30",
      "AAA-5:45:17",
      "AAA3BBB2:30,J60,J300/2:00:00",
      "AAA3BBB,J1/0,J365/23:59:59",
      "AAA3BBB,J59,J60",
      "AAA0BBB,0,365",
      "AAA0BBB,59/12,60/12",
      "AAA-1BBB,M1.1.0,M12.5.6",
      "AAA-1BBB,M2.5.0,M2.5.6",
      "AAA5BBB,M3.2.0/-167,M11.1.0/167",
      "AAA5BBB,M3.2.0/+100:59:59,M11.1.0/-0:30",
      "EST5EDT,0/0,J365/25",  // DST all year, as zic writes it
      "<+0330>-3:30<+0430>,J79/24,J263/24",
      "<A+1>1<B-2>-2,M4.1.0,M9.5.0",
  };
  const char* const savedZone = getenv("TZ");
  const char* const savedFolder = getenv("TZDIR");
  const std::string originalZone = savedZone != nullptr ? savedZone : "";
  const std::string originalFolder = savedFolder != nullptr ? savedFolder : "";
  std::string empty = testing::TempDir() + "daynumber-no-zones-XXXXXX";
  ASSERT_NE(mkdtemp(empty.data()), nullptr);
  setenv("TZDIR", empty.c_str(), 1);
  for (const char* rule : rules) {
    const std::vector<int64_t> instants = RuleInstants(rule);
    setenv("TZ", rule, 1);
    tzset();
    int wrong = 0;
    for (const int64_t at : instants) {
      int64_t offset = 99;
      const bool read = zone::OffsetInRule(rule, strlen(rule), at, &offset);
      if (!read) {
        ADD_FAILURE() << rule << " not read";
        break;
      }
      if (offset != GlibcOffset(static_cast<time_t>(at)) && ++wrong <= 3) {
        ADD_FAILURE() << rule << " at " << at << ": " << offset << ", glibc " << GlibcOffset(static_cast<time_t>(at));
      }
    }
  }
  rmdir(empty.c_str());
  if (savedFolder != nullptr) {
    setenv("TZDIR", originalFolder.c_str(), 1);
  } else {
    unsetenv("TZDIR");
  }
  if (savedZone != nullptr) {
    setenv("TZ", originalZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(ZoneRule, MalformedOnes) {
  for (const char* rule : {"", "CET", "CE-1", "C1", "<+1>-1", "<+14-14", "<+1 4>-14", "CET-1:60", "CET-1:5:60",
                           "CET25", "CET-25", "CET100", "CET-1:", "CET-1CEST,M3.5.0", "CET-1CEST,M3.5.0,",
                           "CET-1CEST,M0.5.0,M10.5.0", "CET-1CEST,M13.5.0,M10.5.0", "CET-1CEST,M3.6.0,M10.5.0",
                           "CET-1CEST,M3.0.0,M10.5.0", "CET-1CEST,M3.5.7,M10.5.0", "CET-1CEST,M3.5,M10.5.0",
                           "CET-1CEST,J0,J300", "CET-1CEST,J366,J300", "CET-1CEST,0,366", "CET-1CEST,M3.5.0,M10.5.0/3x",
                           "CET-1CEST,M3.5.0,M10.5.0/168", "CET-1CEST,M3.5.0,M10.5.0/-168", "CET-1CEST-2,",
                           "CET-1,M3.5.0,M10.5.0", "CET-1CEST,M3.5.0,M10.5.0,", "CET-1CE", ",M", "CET-1 "}) {
    int64_t offset;
    EXPECT_FALSE(zone::OffsetInRule(rule, strlen(rule), 0, &offset)) << '"' << rule << '"';
  }
}

// The fixture of zone_files.h: CEST (+2 h, DST) from 2^28 s, CET (+1 h) from 2^29 s, a leap second at
// 3 * 2^28 s; the footer after 2^29 s.
TEST(ZoneFile, TypesFooterAndLeapSecondsAsTheReferencesTakeThem) {
  const std::string v2 = File({'2', "<+14>-14"});
  const std::string v1 = File({'\0', ""});
  const struct {
    const char* what;
    std::string bytes;
    int64_t at;
    int64_t offset;
  } rows[] = {
      {"before the first transition: the first standard type", v2, 0, 3600},
      {"at the first transition", v2, 0x10000000, 7200},
      {"before the last", v2, 0x1FFFFFFF, 7200},
      {"at the last: the footer", v2, 0x20000000, 50400},
      {"after the last: the footer", v2, 0x20000001, 50400},
      {"at the leap second: its correction", v2, 0x30000000, 50399},
      {"before the leap second", v2, 0x2FFFFFFF, 50400},
      {"version 3", File({'3', "<-12>12"}), 0x20000001, -43200},
      {"version 4", File({'4', "<-12>12"}), 0x20000001, -43200},
      {"a later version, read as 4", File({'7', "<-12>12"}), 0x20000001, -43200},
      {"a footer with DST", File({'2', "EST5EDT,M3.2.0,M11.1.0"}), 0x20000001, -18000},
      {"an empty footer: the last type", File({'2', ""}), 0x20000001, 3600},
      {"version 1: the last type", v1, 0x20000001, 3600},
      {"version 1 at its leap second", v1, 0x30000000, 3599},
      {"bytes after the footer", v2 + std::string(70000, '\0'), 0x20000001, 50400},
      {"bytes after a version 1 file", v1 + "junk\n", 0x20000001, 3600},
      {"no transitions: the footer, not the type", zone_files::OneType(3600, "<+13>-13"), 0, 46800},
      {"no transitions, no footer: the type", zone_files::OneType(-3600, ""), 0, -3600},
  };
  for (const auto& row : rows) {
    int64_t offset = 99;
    EXPECT_TRUE(Offset(row.bytes, row.at, &offset)) << row.what;
    EXPECT_EQ(offset, row.offset) << row.what;
  }
}

TEST(ZoneFile, UnsoundWhereACountOrIndexPointsOutsideOrAnOrderIsBroken) {
  const std::string v1 = File({'\0', ""});
  const std::string v2 = File({'2', "CET-1CEST,M3.5.0,M10.5.0/3"});
  const size_t second = Version1Size();
  const size_t v2Data = second + 44;
  const struct {
    const char* what;
    std::string bytes;
  } rows[] = {
      {"version 2 with huge transitions, 44 bytes", zone_files::kHugeTimesV2},
      {"version 1 with huge transitions, 44 bytes", zone_files::kHugeTimesV1},
      {"version 1 with huge types, 44 bytes", zone_files::kHugeTypesV1},
      {"only the magic", "TZif"},
      {"not TZif", "TZjf" + v1.substr(4)},
      {"a version byte of 1", WithByte(v2, 4, '1')},
      {"a version byte of A", WithByte(v2, 4, 'A')},
      {"huge transitions, version 1", WithCount(v1, 32, 0xFFFFFFFF)},
      {"huge leaps, wrapping at 32 bits", WithCount(v1, 28, 0x20000000)},
      {"huge characters", WithCount(v1, 40, 0x7FFFFFFF)},
      {"huge transitions in the 64-bit block", WithCount(v2, second + 32, 0x10000000)},
      {"huge types in the 64-bit block", WithCount(v2, second + 36, 0x10000000)},
      {"one transition more in the first block", WithCount(v2, 32, 3)},
      {"no types", WithCount(v1, 36, 0)},
      {"no characters", WithCount(v1, 40, 0)},
      {"standard indicators not one a type", WithCount(v1, 24, 1)},
      {"UT indicators not one a type", WithCount(v1, 20, 1)},
      {"a transition's type past the types", WithByte(v1, 44 + 8, 2)},
      {"a transition's type past the types, 64-bit block", WithByte(v2, v2Data + 16 + 1, 9)},
      {"transitions out of order", WithByte(v2, v2Data, 0x7F)},
      {"a DST flag of 2", WithByte(v2, v2Data + 18 + 4, 2)},
      {"an abbreviation past the characters", WithByte(v2, v2Data + 18 + 5, 9)},
      {"the 64-bit block's header missing", WithByte(v2, second, 'X')},
      {"version 2 without the 64-bit block", Block('2', 4)},
      {"version 2 without a footer", v2.substr(0, second + Block('2', 8).size())},
      {"a footer without its end", v2.substr(0, v2.size() - 1)},
      {"a footer not after a newline", v2.substr(0, v2.size() - 1 - 27) + "xCET-1CEST,M3.5.0,M10.5.0/3\n"},
      {"a footer of one newline", v2.substr(0, second + Block('2', 8).size()) + "\n"},
      {"a footer not a rule", File({'2', ",M"})},
      {"a footer with a month past 12", File({'2', "CET-1CEST,M13.5.0,M10.5.0/3"})},
  };
  for (const auto& row : rows) EXPECT_FALSE(Sound(row.bytes)) << row.what;
}

std::vector<std::string> RealFiles() {
  std::vector<std::string> files;
  for (const char* name : {"Europe/Berlin", "right/Europe/Berlin", "America/Sao_Paulo", "Australia/Lord_Howe"}) {
    const std::string bytes = Contents(std::string("/usr/share/zoneinfo/") + name);
    if (!bytes.empty()) files.push_back(bytes);
  }
  return files;
}

// Cut anywhere, a file is unsound; a version 2 file read as version 1 (its first block alone, the
// version byte NUL) gives the same answers within 32-bit times.
TEST(ZoneFile, RealFilesCutAnywhereAndReadAsVersion1) {
  const std::vector<std::string> files = RealFiles();
  if (files.empty()) GTEST_SKIP() << "no time-zone data in /usr/share/zoneinfo";
  for (const std::string& whole : files) {
    const uint64_t first = zone::BytesWanted(reinterpret_cast<const unsigned char*>(whole.data()), 44);
    for (size_t size = 0; size < whole.size(); ++size) {
      EXPECT_FALSE(Sound(whole.substr(0, size))) << size << " of " << whole.size() << " bytes";
    }
    const std::string version1 = WithByte(whole.substr(0, first), 4, '\0');
    for (int64_t at = INT32_MIN; at < INT32_MAX - 86400 * 61; at += 86400 * 61 + 3607) {
      int64_t wide = 1, narrow = 2;
      ASSERT_TRUE(Offset(whole, at, &wide));
      ASSERT_TRUE(Offset(version1, at, &narrow));
      EXPECT_EQ(narrow, wide) << at;
    }
  }
}

// Every count of either header one more, one less, zero or huge, and every version byte: never a
// read outside the bytes (AddressSanitizer), and where the first header changes, never sound.
TEST(ZoneFile, RealFilesWithCountsAndVersionsChanged) {
  const std::vector<std::string> files = RealFiles();
  if (files.empty()) GTEST_SKIP() << "no time-zone data in /usr/share/zoneinfo";
  for (const std::string& whole : files) {
    const size_t second = zone::BytesWanted(reinterpret_cast<const unsigned char*>(whole.data()), 44);
    for (const size_t header : {size_t{0}, second}) {
      for (size_t count = 0; count < 6; ++count) {
        const size_t at = header + 20 + count * 4;
        const uint32_t original = static_cast<uint32_t>(static_cast<unsigned char>(whole[at]) << 24 |
                                                        static_cast<unsigned char>(whole[at + 1]) << 16 |
                                                        static_cast<unsigned char>(whole[at + 2]) << 8 |
                                                        static_cast<unsigned char>(whole[at + 3]));
        for (const uint32_t changed : {original + 1, original - 1, 0u, 0xFFFFFFFFu, 0x7FFFFFFFu}) {
          if (changed == original) continue;
          const bool sound = Sound(WithCount(whole, at, changed));
          if (header == 0) EXPECT_FALSE(sound) << "count " << count << " of the first header: " << changed;
        }
      }
    }
    for (int version = 0; version < 256; ++version) {
      const bool sound = Sound(WithByte(whole, 4, static_cast<char>(version)));
      EXPECT_EQ(sound, version == 0 || (version >= '2' && version <= '9')) << version;
    }
  }
}

}  // namespace
