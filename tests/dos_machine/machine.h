// A real-mode PC with a DOS of our own, modelled from DOS's documentation, that runs the real .COM
// bytes: a PSP, the interrupt vector table, the INT 21h services the programs use, and INT 23h and
// INT 24h issued into the program the way DOS issues them. Faults go in at any chosen call.
//
// As strict as DOS where DOS is strict:
// - IOCTL 4400h shows a redirected file as DOS shows a file not yet written (0042h on C:) and the
//   console as a character device (80D3h), so only bit 7 tells them apart.
// - INT 23h comes at the entry of any INT 21h call (BREAK ON); an IRET makes DOS make the call again,
//   RETF with CF clear too, RETF with CF set ends the program. The handler must return with every
//   register as it came: the 32-bit registers whole, DS, ES, FS, GS, SS:SP and, after IRET, FLAGS.
// - INT 24h comes with DOS's own DS and ES (a segment the program does not own, which must stay
//   unchanged) and BP:SI at a device header; the handler must keep every register but AL. Its answer
//   in AL: 0 ignore, 1 retry, 2 abort, 3 fail. One that AH does not allow DOS 3.1 and later turns
//   into fail (ignore, retry), and a fail that is not allowed into abort; before 3.1 every answer but
//   fail is allowed. Abort ends the program where it is, as DOS does, without its exit code running.
// - At the start only what DOS sets for a .COM is set; every other part of a register, DF and the
//   memory behind the image are as a run before may leave them (Start).
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

namespace dos {

enum class Processor { k386, k8086, k286 };

constexpr uint8_t kWrite = 0x40;  // INT 21h function 40h, the only one with faults of its own

// One INT 21h call: its function (AH) and its number among that function's calls, counted from 0.
// A call that DOS makes again after INT 23h or a retry keeps its number.
struct Call {
  uint8_t function = kWrite;
  int number = 0;
  bool operator<(const Call& other) const {
    return function != other.function ? function < other.function : number < other.number;
  }
};

// What DOS does at one call; all kinds but kBreakAtEntry only at a write.
struct Fault {
  enum class Kind {
    kNone,
    kError,           // the call fails: CF set, AX = code
    kShortWrite,      // the device takes all but the last byte and says so: a disk just full
    kCriticalError,   // INT 24h with device error `code` and AH's allowed answers `allowed`
    kBreakAtEntry,    // INT 23h before the call does anything (DOS checks on entry with BREAK ON)
    kBreakPartWay,    // INT 23h after `bytes` bytes reached the console
  };
  Kind kind = Kind::kNone;
  uint16_t code = 0;
  uint8_t allowed = 0;  // AH bits: 08h fail, 10h retry, 20h ignore
  bool before31 = false;  // DOS 2.x/3.0: no allowed bits, fail is not an answer, the rest are
  uint16_t bytes = 0;
  uint8_t times = 1;  // kBreakAtEntry: at this many entries in a row, the call made again after each
};

constexpr uint8_t kAllowFail = 0x08, kAllowRetry = 0x10, kAllowIgnore = 0x20;

// What a .COM finds at its start besides what DOS sets: DOS documents CS = DS = ES = SS = the PSP,
// IP = 100h, SP at the top of the segment with a word of 0 there, AX the validity of the drives
// in the command tail's first two names (0000h here) and nothing else; MS-DOS's EXEC also sets IF.
// The rest is as a program run before, a memory manager or a DOS extender left it: the model takes
// the parts DOS does not set (all of EBX, the upper halves of EAX and ESP, ...) from here.
struct Start {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0, esp = 0;
  uint32_t fs = 0, gs = 0;
  uint32_t flags = 0;   // DF and the arithmetic flags; IF is DOS's
  uint32_t memory = 0;  // the byte in every byte of the segment behind the image, but the stack's word
};

// A start as DOS may leave it: no register part zero, DF set, the memory behind the image not clear.
extern const Start kLeftOver;

struct Setup {
  std::string tail;           // the command tail, as typed after the program name
  Start start = kLeftOver;    // what DOS does not set at the start
  bool console = false;       // standard output is the console, else a file
  Processor processor = Processor::k386;
  uint16_t year = 2009, month = 1, day = 25;
  std::map<Call, Fault> faults;
};

struct Outcome {
  std::string output;   // every byte that reached standard output
  // The program's exit status; -1 when DOS ended it (a break or an abort): its exit code never ran.
  int status = -1;
  enum class End { kNone, kExit, kBreak, kCriticalAbort } end = End::kNone;
  // By function: how much output there was as each call began, each call counted once.
  std::map<uint8_t, std::vector<size_t>> calls;
  std::vector<std::string> trouble;  // what a real PC or DOS would not take: x87, 0-byte writes, ...
};

Outcome Run(const std::vector<uint8_t>& image, const Setup& setup);

std::vector<uint8_t> Load(const std::string& path);

}  // namespace dos
