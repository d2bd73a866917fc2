// The POSIX zone-file check: where TZ sends the C library, which TZif files it may read, which rules.
#include <gtest/gtest.h>

#include <stdint.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix_zone.h"
#include "tests/zone_files.h"

namespace {

using zone_files::Block;
using zone_files::File;
using zone_files::Version1Size;
using zone_files::WithByte;
using zone_files::WithCount;

TEST(ZoneLookUp, AsTheCLibraryFindsTheFile) {
  const std::string longPath = "/" + std::string(5000, 'x');
  const std::string longName = ":" + std::string(256, 'x');
  const struct {
    const char* tz;
    bool secure;
    const char* path;  // or null
    const char* name;  // or null
  } rows[] = {
      {nullptr, false, "/etc/localtime", nullptr},
      {"", false, "/etc/localtime", nullptr},
      {"/tmp/zone", false, "/tmp/zone", nullptr},
      {":/tmp/zone", false, "/tmp/zone", nullptr},
      {"./zone", false, "./zone", nullptr},
      {":./zone", false, "./zone", nullptr},
      {"Europe/Paris", false, nullptr, "Europe/Paris"},
      {":Europe/Paris", false, nullptr, "Europe/Paris"},
      {":UTC", false, nullptr, "UTC"},
      {"UTC", false, nullptr, nullptr},
      {"UTC-14", false, nullptr, nullptr},
      {"CET-1CEST,M3.5.0,M10.5.0/3", false, nullptr, nullptr},
      {"EST5EDT,M3.2.0/2,M11.1.0/2", false, nullptr, nullptr},
      {"<+14>-14", false, nullptr, nullptr},
      {"Europe/../Paris", false, nullptr, nullptr},
      {":zone.tab", false, nullptr, nullptr},
      {"/tmp/zone", true, nullptr, nullptr},
      {"/etc/localtime", true, "/etc/localtime", nullptr},
      {nullptr, true, "/etc/localtime", nullptr},
      {"Europe/Paris", true, nullptr, "Europe/Paris"},
      {longPath.c_str(), false, nullptr, nullptr},
      {longName.c_str(), false, nullptr, nullptr},
  };
  for (const auto& row : rows) {
    const std::string shown = row.tz == nullptr ? "unset" : std::string(row.tz).substr(0, 40);
    const zone::Lookup lookup = zone::LookUp(row.tz, row.secure);
    EXPECT_EQ(lookup.path == nullptr ? "-" : std::string(lookup.path), row.path == nullptr ? "-" : row.path) << shown;
    EXPECT_EQ(lookup.name == nullptr ? "-" : std::string(lookup.name), row.name == nullptr ? "-" : row.name) << shown;
  }
}

TEST(ZoneRule, WellFormedOnly) {
  const struct {
    const char* rule;
    bool sound;
  } rows[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", true},
      {"EST5EDT,M3.2.0,M11.1.0", true},
      {"<+14>-14", true},
      {"UTC0", true},
      {"IST-2IDT,M3.4.4/26,M10.5.0", true},
      {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", true},
      {"NZST-12NZDT,M9.5.0,M4.1.0/3", true},
      {"AAA3BBB2:30,J60,J300/2:00:00", true},
      {"AAA0BBB,0,365", true},
      {"AAA0BBB", true},
      {"", false},
      {"CET", false},
      {"CE-1", false},
      {"<+1>-1", false},
      {"<+14-14", false},
      {"CET-1:60", false},
      {"CET168", false},
      {"CET-1CEST,M3.5.0", false},
      {"CET-1CEST,M3.5.0,", false},
      {"CET-1CEST,M0.5.0,M10.5.0", false},
      {"CET-1CEST,M13.5.0,M10.5.0", false},
      {"CET-1CEST,M3.6.0,M10.5.0", false},
      {"CET-1CEST,M3.5.7,M10.5.0", false},
      {"CET-1CEST,M3.5,M10.5.0", false},
      {"CET-1CEST,J0,J300", false},
      {"CET-1CEST,0,366", false},
      {"CET-1CEST,M3.5.0,M10.5.0/3x", false},
      {"CET-1CEST-2,", false},
      {"CET-1,M3.5.0,M10.5.0", false},
      {",M", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(zone::IsSoundRule(row.rule, std::char_traits<char>::length(row.rule)), row.sound) << row.rule;
  }
}

TEST(ZoneFile, SoundOnlyWhereEveryCountFitsAndEveryIndexPointsInside) {
  const std::string v1 = File({'\0', ""});
  const std::string v2 = File({'2', "CET-1CEST,M3.5.0,M10.5.0/3"});
  const size_t second = Version1Size();  // where the 64-bit block's header starts
  const struct {
    const char* what;
    std::string bytes;
    bool sound;
  } rows[] = {
      {"version 1", v1, true},
      {"version 2", v2, true},
      {"version 3", File({'3', "<+14>-14"}), true},
      {"version 2, empty footer", File({'2', ""}), true},
      {"version 2, no footer", v2.substr(0, second + Block('2', 8).size()), true},
      {"version 2 with huge transitions, 44 bytes", zone_files::kHugeTimesV2, false},
      {"version 1 with huge transitions, 44 bytes", zone_files::kHugeTimesV1, false},
      {"version 1 with huge types, 44 bytes", zone_files::kHugeTypesV1, false},
      {"only the magic", "TZif", false},
      {"not TZif", "TZjf" + v1.substr(4), false},
      {"huge transitions, version 1", WithCount(v1, 32, 0xFFFFFFFF), false},
      {"huge leaps, wrapping at 32 bits", WithCount(v1, 28, 0x20000000), false},
      {"huge characters", WithCount(v1, 40, 0x7FFFFFFF), false},
      {"huge transitions in the 64-bit block", WithCount(v2, second + 32, 0x10000000), false},
      {"huge types in the 64-bit block", WithCount(v2, second + 36, 0x10000000), false},
      {"huge transitions in the first block of a version 2 file", WithCount(v2, 32, 0x10000000), false},
      {"no types", WithCount(v1, 36, 0), false},
      {"no characters", WithCount(v1, 40, 0), false},
      {"standard indicators not one a type", WithCount(v1, 24, 1), false},
      {"a transition's type past the types", WithByte(v1, 44 + 8, 2), false},
      {"a transition's type past the types, 64-bit block", WithByte(v2, second + 44 + 16 + 1, 9), false},
      {"an abbreviation past the characters", WithByte(v1, 44 + 10 + 11, 9), false},
      {"abbreviations without their end", WithByte(v1, 44 + 10 + 12 + 8, 'T'), false},
      {"the 64-bit block's header missing", WithByte(v2, second, 'X'), false},
      {"version 2 without the 64-bit block", Block('2', 4), false},
      {"version 1 ending in a newline", v1 + "\n", false},
      {"version 1 with bytes after it", v1 + "x", false},
      {"a footer without its end", v2.substr(0, v2.size() - 1), false},
      {"a footer of one newline", v2.substr(0, second + Block('2', 8).size()) + "\n", false},
      {"a footer not a rule", File({'2', ",M"}), false},
      {"a footer with a month past 12", File({'2', "CET-1CEST,M13.5.0,M10.5.0/3"}), false},
      {"a footer of two lines", File({'2', "CET-1\nCET-1"}), false},
  };
  for (const auto& row : rows) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(row.bytes.data());
    EXPECT_EQ(zone::IsSound(bytes, row.bytes.size()), row.sound) << row.what;
  }
}

// Cut anywhere, a file is unsound, but for a version 2 file cut just before its footer, which may be left out.
TEST(ZoneFile, CutShortAnywhere) {
  for (const std::string& whole : {File({'\0', ""}), File({'2', "CET-1CEST,M3.5.0,M10.5.0/3"})}) {
    const size_t beforeFooter = whole[4] == '\0' ? SIZE_MAX : Version1Size() + Block('2', 8).size();
    for (size_t size = 0; size < whole.size(); ++size) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(whole.data());
      EXPECT_EQ(zone::IsSound(bytes, size), size == beforeFooter) << size << " of " << whole.size() << " bytes";
    }
  }
}

// The check must not refuse a real zone: every TZif file of the system's time-zone data passes.
TEST(ZoneFile, EverySystemZoneIsSound) {
  const std::filesystem::path folder = "/usr/share/zoneinfo";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no time-zone data in " << folder;
  int checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.compare(0, 4, "TZif") != 0) continue;
    EXPECT_TRUE(zone::IsSound(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())) << entry.path();
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
