// ParseNumber against a plain reading of its rules in 128-bit integers: value and error position agree.
#include <stddef.h>
#include <stdint.h>

#include "frame/frame.h"

namespace {

using Wide = __int128;

struct Reading {
  Wide value;
  size_t errorIndex;  // 0-based; kAccepted when the whole text was read
};
constexpr size_t kAccepted = ~size_t{0};

int Digit(uint8_t c, int base) {
  int value = 99;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

Reading Reference(const uint8_t* s, size_t n) {
  size_t i = 0;
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i < n && s[i] == '$') {
    base = 16;
    ++i;
  }
  const size_t first = i;
  const Wide twoTo28 = Wide{1} << 28, twoTo31 = Wide{1} << 31, twoTo32 = Wide{1} << 32;
  Wide magnitude = 0;
  for (; i < n && Digit(s[i], base) >= 0; ++i) {
    // Decimal: a digit may not be taken in once the magnitude is 2^28 or more. Hexadecimal: no set
    // bit may be pushed out of 32 bits, which is the same test.
    if (magnitude >= twoTo28) return Reading{0, i};
    magnitude = magnitude * base + Digit(s[i], base);
  }
  if (i == first || i < n) return Reading{0, i};
  if (base == 10) {
    const Wide value = negative ? -magnitude : magnitude;
    if (value < -twoTo31 || value >= twoTo31) return Reading{0, i};
    return Reading{value, kAccepted};
  }
  Wide pattern = negative ? (twoTo32 - magnitude) % twoTo32 : magnitude;
  if (pattern >= twoTo31) pattern -= twoTo32;
  return Reading{pattern, kAccepted};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ParsedNumber parsed = ParseNumber(Text{reinterpret_cast<const char*>(data), size});
  const Reading expected = Reference(data, size);
  const size_t position = expected.errorIndex == kAccepted ? 0 : expected.errorIndex + 1;
  if (parsed.errorPosition != (position < 65535 ? position : 65535)) __builtin_trap();
  if (parsed.value != expected.value) __builtin_trap();
  return 0;
}
