// The zone reader over arbitrary bytes: never a read outside them (AddressSanitizer: libFuzzer hands
// over a copy of exactly their size), an offset within what a type and a leap correction can give,
// and the same answer from only the bytes that BytesWanted names, as the platform reads them. The
// same bytes as a TZ rule: well-formed or not, an offset within a day of UTC.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "platform/zone_reader.h"

namespace {

int64_t InstantFrom(const uint8_t* data, size_t size) {
  uint64_t raw = 0;
  memcpy(&raw, data, size < sizeof raw ? size : sizeof raw);
  // Mostly near today, now and then anywhere the reader takes.
  if (raw & 1) return static_cast<int64_t>(raw >> 1) % zone::kLatest;
  return 1798675200 + static_cast<int64_t>((raw >> 1) % (200ULL * 366 * 86400)) - 100LL * 366 * 86400;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int64_t instants[] = {InstantFrom(data, size), zone::kEarliest, zone::kLatest, 0, INT32_MIN, INT32_MAX};
  const uint64_t wanted = zone::BytesWanted(data, size);
  for (const int64_t at : instants) {
    int64_t offset = 0;
    if (zone::OffsetInFile(data, size, at, &offset)) {
      if (offset < -(int64_t{1} << 32) || offset > (int64_t{1} << 32)) __builtin_trap();
      int64_t again = 0;
      if (wanted < size && (!zone::OffsetInFile(data, static_cast<size_t>(wanted), at, &again) || again != offset)) {
        __builtin_trap();
      }
    }
    if (zone::OffsetInRule(reinterpret_cast<const char*>(data), size, at, &offset) &&
        (offset < -25 * 3600 || offset > 25 * 3600)) {
      __builtin_trap();
    }
  }
  const zone::CivilDate date = zone::DateOfDay(InstantFrom(data, size) / 86400);
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) __builtin_trap();
  return 0;
}
