// A view of bytes that the frame writes and the platform hands over: no ownership, no terminator.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct Text {
  const char* bytes;
  size_t size;
};

// A text over a string literal, without its terminating NUL.
template <size_t N>
constexpr Text Literal(const char (&literal)[N]) {
  return Text{literal, N - 1};
}

constexpr bool SameText(Text a, Text b) {
  if (a.size != b.size) return false;
  for (size_t i = 0; i < a.size; ++i) {
    if (a.bytes[i] != b.bytes[i]) return false;
  }
  return true;
}
