// The POSIX platform's today from a fake clock: the local date past the ends of 32-bit clocks, in 2038
// and 2106, and up to the year 9999 and beyond it. The real programs cannot be given such a clock here:
// a time namespace moves only the monotonic and boot clocks, and musl reads the real-time clock in the
// vDSO, with no system call for strace to answer (under qemu-user too, which reads the host's so).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "platform/platform.h"

namespace {

time_t fakeNow;

}  // namespace

// The fake clock, in place of the C library's (glibc's __time64 on a 32-bit processor).
time_t time(time_t* result) noexcept {
  if (result != nullptr) *result = fakeNow;
  return fakeNow;
}

namespace {

TEST(PosixToday, PastTheEndsOf32BitClocks) {
  const struct {
    long long seconds;  // since 1970 began, UTC
    const char* zone;
    LocalDate expected;
  } rows[] = {
      {1232841600, "UTC0", {2009, 1, 25}},        {2147483647, "UTC0", {2038, 1, 19}},
      {2147483648, "UTC0", {2038, 1, 19}},        {2147483648, "UTC+4", {2038, 1, 18}},
      {4294967295, "UTC0", {2106, 2, 7}},         {4294967296, "UTC0", {2106, 2, 7}},
      {4294967296, "UTC+7", {2106, 2, 6}},        {253402300799, "UTC0", {9999, 12, 31}},
      {253402300799, "UTC-1", {10000, 1, 1}},
  };
  const char* const saved = getenv("TZ");
  const std::string original = saved != nullptr ? saved : "";
  for (const auto& row : rows) {
    setenv("TZ", row.zone, 1);
    tzset();
    fakeNow = static_cast<time_t>(row.seconds);
    const LocalDate today = platform::Today();
    EXPECT_EQ(today.year * 10000LL + today.month * 100 + today.day,
              row.expected.year * 10000LL + row.expected.month * 100 + row.expected.day)
        << row.seconds << " seconds in " << row.zone;
  }
  if (saved != nullptr) {
    setenv("TZ", original.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
