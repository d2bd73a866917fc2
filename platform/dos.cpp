// DOS: the PSP's command tail, INT 21h for the date and handle 1, INT 23h and INT 24h handlers.
#include "platform/platform.h"

extern "C" {
void BreakHandler();
void CriticalErrorHandler();
volatile uint8_t criticalErrorCode;
volatile uint8_t criticalErrorSeen;
[[noreturn]] void OnBreak();
[[noreturn]] void DosMain();
void* memcpy(void* destination, const void* source, size_t count);  // platform/memory.cpp
}

namespace {

constexpr uint16_t kShortWrite = 101;       // the file took fewer bytes than offered: disk full
constexpr uint16_t kCriticalErrorBase = 150;
constexpr uint8_t kBreakStatus = 255;
constexpr uint16_t kCharacterDevice = 0x80;  // IOCTL device information: not a file

const uint8_t* const kTailLength = reinterpret_cast<const uint8_t*>(0x80);
const char* const kTail = reinterpret_cast<const char*>(0x81);

bool holdBack;
char held[2048];
size_t heldStart;
size_t heldEnd;

struct DosResult {
  uint16_t ax;
  bool carry;
};

DosResult WriteHandle1(const char* bytes, uint16_t count) {
  uint16_t ax;
  bool carry;
  asm volatile("int $0x21"
               : "=a"(ax), "=@ccc"(carry)
               : "a"(uint16_t{0x4000}), "b"(uint16_t{1}), "c"(count), "d"(bytes)
               : "memory");
  return DosResult{ax, carry};
}

// Every text here is far below 64 KiB (a DOS command tail holds 127 bytes), so one call takes it.
uint16_t WriteAll(const char* bytes, size_t count) {
  criticalErrorSeen = 0;
  const DosResult result = WriteHandle1(bytes, static_cast<uint16_t>(count));
  if (result.carry) {
    return criticalErrorSeen ? static_cast<uint16_t>(kCriticalErrorBase + criticalErrorCode) : result.ax;
  }
  return result.ax < count ? kShortWrite : 0;
}

void SetVector(uint8_t number, void (*handler)()) {
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x2500 | number)), "d"(handler) : "memory");
}

bool StandardOutputIsDevice() {
  uint16_t info;
  bool carry;
  asm volatile("int $0x21" : "=d"(info), "=@ccc"(carry) : "a"(uint16_t{0x4400}), "b"(uint16_t{1}));
  return !carry && (info & kCharacterDevice) != 0;
}

}  // namespace

namespace platform {

size_t CommandLinePieceCount() { return 1; }
Text CommandLinePiece(size_t) { return Text{kTail, *kTailLength}; }

LocalDate Today() {
  uint16_t year;
  uint16_t monthDay;
  asm volatile("int $0x21" : "=c"(year), "=d"(monthDay) : "a"(uint16_t{0x2A00}));
  return LocalDate{year, monthDay >> 8, monthDay & 0xFF};
}

LineEnd OutputLineEnd() { return LineEnd::kCrLf; }
Drawing OutputDrawing() { return Drawing::kCodePage437; }

uint16_t WriteOutput(const char* bytes, size_t count) {
  if (!holdBack) return WriteAll(bytes, count);
  if (heldEnd + count > sizeof held) {
    const uint16_t error = PassOnHeldOutput();
    if (error != 0 || count > sizeof held) return error != 0 ? error : WriteAll(bytes, count);
  }
  memcpy(held + heldEnd, bytes, count);
  heldEnd += count;
  return 0;
}

uint16_t PassOnHeldOutput() {
  // Counted as passed on before the call, so that a break inside it cannot write them twice.
  const size_t start = heldStart;
  heldStart = heldEnd;
  const uint16_t error = WriteAll(held + start, heldEnd - start);
  heldStart = 0;
  heldEnd = 0;
  return error;
}

uint32_t CodeLocation(const void* address) {
  uint16_t codeSegment;
  asm("movw %%cs, %0" : "=r"(codeSegment));
  return static_cast<uint32_t>(codeSegment) << 16 | (reinterpret_cast<uintptr_t>(address) & 0xFFFF);
}

void EndProcess(uint16_t status) {
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | (status & 0xFF))));
  __builtin_unreachable();
}

}  // namespace platform

void OnBreak() {
  platform::PassOnHeldOutput();
  platform::EndProcess(kBreakStatus);
}

void DosMain() {
  SetVector(0x23, BreakHandler);
  SetVector(0x24, CriticalErrorHandler);
  holdBack = !StandardOutputIsDevice();
  ProgramEntry();
}
