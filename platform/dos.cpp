// DOS: the PSP's command tail, INT 21h for the date and handle 1, INT 23h and INT 24h handlers.
#include "frame/entry.h"
#include "platform/platform.h"

extern "C" {
void BreakHandler();
void CriticalErrorHandler();
volatile uint8_t criticalErrorCode;
volatile uint8_t criticalErrorSeen;
[[noreturn]] void DosMain();
void DosBreakRequest();
}

namespace {

constexpr uint16_t kCriticalErrorBase = 150;
constexpr uint16_t kCharacterDevice = 0x80;  // IOCTL device information: not a file

const uint8_t* const kTailLength = reinterpret_cast<const uint8_t*>(0x80);
const char* const kTail = reinterpret_cast<const char*>(0x81);

bool heldBack;

void SetVector(uint8_t number, void (*handler)()) {
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x2500 | number)), "d"(handler) : "memory", "cc");
}

bool StandardOutputIsDevice() {
  uint16_t info;
  uint16_t ax;  // 4400h leaves AL changed
  bool carry;
  asm volatile("int $0x21" : "=d"(info), "=a"(ax), "=@ccc"(carry) : "a"(uint16_t{0x4400}), "b"(uint16_t{1}));
  return !carry && (info & kCharacterDevice) != 0;
}

}  // namespace

namespace platform {

size_t CommandLinePieceCount() { return 1; }
Text CommandLinePiece(size_t) { return Text{kTail, *kTailLength}; }

LocalDate Today() {
  uint16_t year;
  uint16_t monthDay;
  uint16_t weekday;  // in AL, not used
  asm volatile("int $0x21" : "=c"(year), "=d"(monthDay), "=a"(weekday) : "a"(uint16_t{0x2A00}) : "cc");
  return LocalDate{year, monthDay >> 8, monthDay & 0xFF};
}

LineEnd OutputLineEnd() { return LineEnd::kCrLf; }
Drawing OutputDrawing() { return Drawing::kCodePage437; }
Text ExamplesPlace() { return Literal(DAYNUMBER_ARCHIVE " archives"); }
bool LongOptions() { return false; }
bool OutputHeldBack() { return heldBack; }

// Every text here is far below 64 KiB (a DOS command tail holds 127 bytes), so one call takes it.
uint16_t WriteStandardOutput(const char* bytes, size_t count, size_t* written) {
  criticalErrorSeen = 0;
  uint16_t ax;
  bool carry;
  asm volatile("int $0x21"
               : "=a"(ax), "=@ccc"(carry)
               : "a"(uint16_t{0x4000}), "b"(uint16_t{1}), "c"(static_cast<uint16_t>(count)), "d"(bytes)
               : "memory");
  *written = 0;
  // A critical error answered with "ignore" returns as if it had worked.
  if (criticalErrorSeen) return static_cast<uint16_t>(kCriticalErrorBase + criticalErrorCode);
  if (carry) return ax;
  *written = ax;
  return 0;
}

// A .COM file's image is its one segment, wherever DOS loaded it: segment 0000, the offset as the
// link map has it.
uint32_t CodeLocation(const void* address) { return reinterpret_cast<uintptr_t>(address) & 0xFFFF; }

void EndProcess(uint16_t status) {
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | (status & 0xFF))));
  __builtin_unreachable();
}

void EndOnBreak() { EndProcess(255); }

// INT 23h interrupts the program and never returns to it once it holds the output.
void AwaitEnd() { EndOnBreak(); }

}  // namespace platform

// BreakHandler's call (dos-start.S), by a name the assembly can spell.
void DosBreakRequest() { OnBreakRequest(); }

void DosMain() {
  SetVector(0x23, BreakHandler);
  SetVector(0x24, CriticalErrorHandler);
  heldBack = !StandardOutputIsDevice();
  ProgramEntry();
}
