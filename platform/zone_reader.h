// Local time from zone data as the reference readers take it: TZif files (RFC 8536, versions 1 to 4)
// and POSIX TZ rules. No platform calls, no C library: bytes and an instant in, a UTC offset out, so
// that the tests and the fuzzer drive it directly. The C libraries' own readers are not used: musl's
// misreads valid files (version 1, right/ zones, names it takes for rules) and both trust counts.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace zone {

// Instants in [kEarliest, kLatest] seconds from 1970 (some 18 billion years either side): no sum of
// one, an offset and a rule's start of year overflows 64 bits.
constexpr int64_t kLatest = int64_t{1} << 59;
constexpr int64_t kEarliest = -kLatest;

// The offset of local time from the instant `at`, in seconds east of UTC, counted on the file's own
// clock: for a zone with leap-second records (right/...) `at` counts the leap seconds and the offset
// takes the correction off, as glibc applies it. False where the bytes are no sound TZif file (a
// count past the end, an index outside its table, times out of order, a footer that is no rule).
bool OffsetInFile(const unsigned char* bytes, size_t size, int64_t at, int64_t* offset);

// The same for a POSIX TZ rule, "std offset [dst [offset] [,start[/time],end[/time]]]", with RFC
// 8536's transition times of -167 to 167 hours and, for a DST name with no dates, the US rule
// ",M3.2.0,M11.1.0" that tzcode and glibc take. False where the rule is not well-formed.
bool OffsetInRule(const char* rule, size_t size, int64_t at, int64_t* offset);

// How many of a file's first bytes hold all that OffsetInFile reads, as far as the first `size`
// show it: more than size where the headers say the file goes on (at most 1 KiB past its last data
// block for the footer: tzcode takes no longer rule), at most size where nothing more is wanted.
uint64_t BytesWanted(const unsigned char* bytes, size_t size);

// The proleptic Gregorian date of a day counted from 1 January 1970 (day 0).
struct CivilDate {
  int64_t year;
  int32_t month;  // [1, 12]
  int32_t day;    // [1, 31]
};
CivilDate DateOfDay(int64_t day);

}  // namespace zone
