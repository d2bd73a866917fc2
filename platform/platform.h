// What differs per platform; the build links exactly one implementation of it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "frame/text.h"

namespace platform {

// The command line as the platform hands it over, in pieces that the frame splits into
// arguments: the POSIX argv elements after the program name, or one DOS/Windows tail.
size_t CommandLinePieceCount();
Text CommandLinePiece(size_t index);

// Today's local date; wide fields, so that a date the calendar types cannot hold shows.
struct LocalDate {
  int32_t year;
  int32_t month;
  int32_t day;
};
LocalDate Today();

enum class LineEnd : uint8_t { kLf, kCrLf };
enum class Drawing : uint8_t { kCodePage437, kUtf8 };
LineEnd OutputLineEnd();
Drawing OutputDrawing();

// Writes or holds back bytes of standard output: 0, or the run-time error number.
uint16_t WriteOutput(const char* bytes, size_t count);
// Passes on what is held back: 0, or the error number; what could not go is dropped.
uint16_t PassOnHeldOutput();

// A code address as segment:offset, for the run-time error line.
uint32_t CodeLocation(const void* address);

// Ends the process at once; held-back output is the caller's business.
[[noreturn]] void EndProcess(uint16_t status);

}  // namespace platform

// The program's own run, defined once by each program.
[[noreturn]] void ProgramEntry();
