// POSIX: today's local date from the real-time clock, past 2038 and 2106 alike (a 64-bit time_t).
#include <time.h>

#include "platform/platform.h"

// The clock's seconds in 32 bits run out on 19 January 2038 (signed) and 7 February 2106 (unsigned).
static_assert(sizeof(time_t) >= 8, "a 32-bit time_t: build with -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64");

namespace platform {

LocalDate Today() {
  const time_t now = time(nullptr);
  struct tm local;
  if (localtime_r(&now, &local) == nullptr) return LocalDate{INT32_MIN, 1, 1};
  const long long year = local.tm_year + 1900LL;
  return LocalDate{year > INT32_MAX ? INT32_MAX : static_cast<int32_t>(year), local.tm_mon + 1,
                   local.tm_mday};
}

}  // namespace platform
