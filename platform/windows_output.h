// What a Windows write of standard output comes to, from the numbers WriteFile and GetLastError give.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/platform.h"

namespace platform {

// How many bytes a write took. Older consoles count characters, not bytes, on code page 65001, so a
// console write that succeeded took all of it.
constexpr size_t WrittenCount(bool succeeded, bool console, size_t count, size_t taken) {
  return succeeded && console ? count : taken;
}

// The error number of a failed write: a full disk is kDiskFull as everywhere, other errors are their own
// number, as far as 16 bits hold it.
constexpr uint16_t WriteErrorNumber(uint32_t error) {
  constexpr uint32_t kErrorHandleDiskFull = 39;  // ERROR_HANDLE_DISK_FULL
  constexpr uint32_t kErrorDiskFull = 112;       // ERROR_DISK_FULL
  if (error == kErrorDiskFull || error == kErrorHandleDiskFull) return kDiskFull;
  return static_cast<uint16_t>(error > 0xFFFF ? 0xFFFF : error);
}

// One write of standard output: write(bytes, size, &taken) is WriteFile's answer, true where it
// succeeded, and lastError() GetLastError's; 0 or the error number, and in *written the bytes taken.
template <typename Write, typename LastError>
uint16_t WriteOutput(Write write, LastError lastError, bool console, const char* bytes, size_t count,
                     size_t* written) {
  uint32_t taken = 0;
  const bool done = write(bytes, static_cast<uint32_t>(count), &taken);
  *written = WrittenCount(done, console, count, taken);
  return done ? 0 : WriteErrorNumber(lastError());
}

}  // namespace platform
