// Reading a numeric argument: blanks, a sign, then decimal digits or "$" and hexadecimal digits.
#include "frame/frame.h"

namespace {

constexpr uint32_t kDigitLimit = 268435456;  // 2^28
constexpr uint32_t kLargestNegative = 2147483648u;
constexpr size_t kLargestPosition = 65535;

// The value of a digit of base 16 or less; 99 for any other character.
uint32_t DigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  const char lower = LowerCaseAscii(c);
  if (lower >= 'a' && lower <= 'f') return static_cast<uint32_t>(lower - 'a' + 10);
  return 99;
}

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
  const bool hexadecimal = i < n && s[i] == '$';
  if (hexadecimal) ++i;
  const uint32_t base = hexadecimal ? 16 : 10;
  const size_t firstDigit = i;
  uint32_t magnitude = 0;
  for (; i < n && DigitValue(s[i]) < base; ++i) {
    // Below 2^28 one more digit of either base fits in 32 bits; hexadecimal zeros in front never count.
    if (magnitude >= kDigitLimit) return ErrorAt(i);
    magnitude = magnitude * base + DigitValue(s[i]);  // < 2684354560
  }
  if (i == firstDigit || i < n) return ErrorAt(i);
  // A decimal value must fit as it stands; a hexadecimal one is a bit pattern, which "-" negates mod 2^32.
  if (!hexadecimal && (negative ? magnitude > kLargestNegative : magnitude >= kLargestNegative)) {
    return ErrorAt(i);
  }
  const uint32_t pattern = negative ? 0u - magnitude : magnitude;
  return ParsedNumber{static_cast<int32_t>(pattern), 0};
}
