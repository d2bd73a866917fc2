// Reading a numeric argument: blanks, a sign, then decimal digits or "$" and hexadecimal digits.
#include "frame/frame.h"

namespace {

constexpr uint32_t kDecimalLimit = 268435456;  // 2^28: one more decimal digit may overflow 32 bits
constexpr uint32_t kLargestNegative = 2147483648u;
constexpr size_t kLargestPosition = 65535;

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// index is 0-based; the reported position is 1-based and never wraps to 0.
ParsedNumber ErrorAt(size_t index) {
  const size_t position = index + 1;
  return ParsedNumber{0, static_cast<uint16_t>(position < kLargestPosition ? position : kLargestPosition)};
}

}  // namespace

ParsedNumber ParseNumber(Text text) {
  const char* s = text.bytes;
  const size_t n = text.size;
  size_t i = 0;
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  uint32_t magnitude = 0;
  if (i < n && s[i] == '$') {
    ++i;
    if (i == n || HexDigitValue(s[i]) < 0) return ErrorAt(i);
    for (; i < n && HexDigitValue(s[i]) >= 0; ++i) {
      if ((magnitude >> 28) != 0) return ErrorAt(i);
      magnitude = (magnitude << 4) | static_cast<uint32_t>(HexDigitValue(s[i]));
    }
    if (i < n) return ErrorAt(i);
    // The bit pattern is the value; a minus sign negates it modulo 2^32.
    const uint32_t pattern = negative ? 0u - magnitude : magnitude;
    return ParsedNumber{static_cast<int32_t>(pattern), 0};
  }
  if (i == n || !IsDecimalDigit(s[i])) return ErrorAt(i);
  for (; i < n && IsDecimalDigit(s[i]); ++i) {
    if (magnitude >= kDecimalLimit) return ErrorAt(i);
    magnitude = magnitude * 10 + static_cast<uint32_t>(s[i] - '0');  // < 2684354560
  }
  if (i < n) return ErrorAt(i);
  if (negative ? magnitude > kLargestNegative : magnitude >= kLargestNegative) return ErrorAt(i);
  const uint32_t pattern = negative ? 0u - magnitude : magnitude;
  return ParsedNumber{static_cast<int32_t>(pattern), 0};
}
