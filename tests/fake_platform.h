// A platform in the test process: any command line, any date, failing writes, a break.
#pragma once

#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fake {

struct Setup {
  std::vector<std::string> pieces;  // the command line as the platform hands it over
  LocalDate today = {2009, 1, 25};
  platform::LineEnd lineEnd = platform::LineEnd::kCrLf;
  platform::Drawing drawing = platform::Drawing::kCodePage437;
  bool holdBack = false;          // the frame holds output back, as for a file
  std::string examplesPlace = DAYNUMBER_ARCHIVE " archives";  // where the help says the examples are
  bool longOptions = false;       // --help and --version are read, as on POSIX
  long failAfterBytes = -1;       // the output takes this many bytes, then writes fail
  uint16_t failError = 101;       // 0: the failing write takes what fits and reports no error
  bool failOnce = false;          // only the first failing write fails
  std::vector<long> breaksInWrite;  // a break arrives while each of these writes is in flight
                                    // (0-based; a write named twice gets two breaks)
  long breakAtLineEnd = -1;       // a break arrives, with no write in flight, as the frame looks up
                                  // the line end for the this-th time (0-based)
  // The --file mode's input: the named file, or standard input.
  std::string input;
  uint16_t openError = 0;          // opening the named file fails with this error number
  size_t readChunk = 0;            // a read takes at most this many bytes; 0: as many as asked
  long failReadAfterBytes = -1;    // the input gives this many bytes, then its reads fail
  uint16_t readError = 5;
  std::vector<long> breaksInRead;  // a break arrives while each of these reads is in flight (0-based)
};

struct Outcome {
  std::string output;
  int status;
  long writes;  // calls of the platform's write, none of them of 0 bytes
  std::string errors;  // what went to standard error
  std::string opened;  // the file the run opened for its input, empty for none
  long reads;
  std::vector<size_t> writeSizes;  // the bytes each write offered
};

using Program = void (*)();
Outcome Run(Program program, const Setup& setup);

// For a run that a break may end from inside a signal handler, where no exception may pass: the ends
// go to these instead of unwinding to Run, none of them returning, and each write is announced before
// it is made. Null, as at first: the ordinary ends.
struct Hooks {
  void (*endProcess)(int status);  // the program's own end
  void (*endOnBreak)();
  void (*awaitEnd)();
  void (*write)();
};
void SetHooks(const Hooks* hooks);
// What Run does before the program, for a run that never comes back to Run; the output so far. Writes
// take no memory from the heap, which a break inside the program's own write could find locked.
void Begin(const Setup& setup);
const std::string& OutputSoFar();

// Splits a DOS-style tail into one piece: the frame cuts it into arguments itself.
Setup Tail(const std::string& tail);

}  // namespace fake
