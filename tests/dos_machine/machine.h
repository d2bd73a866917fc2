// A real-mode PC with a DOS of our own, modelled from DOS's documentation, that runs the real .COM
// bytes: a PSP, the interrupt vector table, the INT 21h services the programs use, and INT 23h and
// INT 24h issued into the program the way DOS issues them. Faults go in at any chosen write.
//
// IOCTL 4400h shows a redirected file as DOS shows a file not yet written (0042h on C:) and the
// console as a character device (80D3h), so only bit 7 tells them apart.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

namespace dos {

enum class Processor { k386, k8086, k286 };

// What DOS does at one INT 21h function 40h call, counted from 0 (a call that DOS makes again after
// INT 23h or a retry keeps its number, and no fault comes twice).
struct Fault {
  enum class Kind {
    kNone,
    kError,           // the call fails: CF set, AX = code
    kShortWrite,      // the device takes all but the last byte and says so: a disk just full
    kCriticalError,   // INT 24h with device error `code` and AH's allowed answers `allowed`
    kBreakAtEntry,    // INT 23h before any byte moves (DOS checks on entry with BREAK ON)
    kBreakPartWay,    // INT 23h after `bytes` bytes reached the console
  };
  Kind kind = Kind::kNone;
  uint16_t code = 0;
  uint8_t allowed = 0;  // AH bits: 08h fail, 10h retry, 20h ignore
  bool before31 = false;  // DOS 2.x/3.0: no allowed bits, fail is not an answer, the rest are
  uint16_t bytes = 0;
};

constexpr uint8_t kAllowFail = 0x08, kAllowRetry = 0x10, kAllowIgnore = 0x20;

struct Setup {
  std::string tail;           // the command tail, as typed after the program name
  bool console = false;       // standard output is the console, else a file
  Processor processor = Processor::k386;
  uint16_t year = 2009, month = 1, day = 25;
  std::map<int, Fault> faults;  // by the number of the write
};

struct Outcome {
  std::string output;   // every byte that reached standard output
  int status = -1;      // the exit status, -1 when the program did not end itself
  enum class End { kNone, kExit, kBreak, kCriticalAbort } end = End::kNone;
  int writes = 0;       // function 40h calls, each counted once
  std::vector<size_t> writeStarts;  // how much output there was as each write began
  std::vector<std::string> trouble;  // what a real PC or DOS would not take: x87, 0-byte writes, ...
};

Outcome Run(const std::vector<uint8_t>& image, const Setup& setup);

std::vector<uint8_t> Load(const std::string& path);

}  // namespace dos
