// memcpy and memset for builds with no C library: the compiler may emit calls to them for copies.
// Built with -fno-tree-loop-distribute-patterns, so that the loops do not become calls to themselves.
#include <stddef.h>

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
  auto* to = static_cast<char*>(destination);
  const auto* from = static_cast<const char*>(source);
  while (count-- > 0) *to++ = *from++;
  return destination;
}

void* memset(void* destination, int value, size_t count) {
  auto* to = static_cast<char*>(destination);
  while (count-- > 0) *to++ = static_cast<char>(value);
  return destination;
}

}  // extern "C"
