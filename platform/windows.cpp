// Windows console: GetCommandLineA's tail, GetLocalTime, WriteFile held back unless a console, Ctrl-C.
#include <windows.h>

#include "platform/platform.h"

extern "C" {
extern const IMAGE_DOS_HEADER __ImageBase;
[[noreturn]] void WindowsStart();
void* memcpy(void* destination, const void* source, size_t count);  // platform/memory.cpp
}

namespace {

constexpr uint16_t kShortWrite = 101;  // fewer bytes taken than offered, or the disk is full
constexpr UINT kBreakStatus = 255;
constexpr UINT kUtf8CodePage = 65001;

Text tail;
HANDLE output;
bool holdBack;
bool utf8Console;

char held[4096];
size_t heldEnd;

// Ctrl-C arrives on a thread of its own: whoever takes the output first owns it until the end.
constexpr LONG kFree = 0, kWriter = 1, kBreak = 2;
volatile LONG outputOwner = kFree;

void TakeOutput() {
  while (InterlockedCompareExchange(&outputOwner, kWriter, kFree) != kFree) {
    Sleep(INFINITE);  // the break handler has it and is ending the process
  }
}

void ReleaseOutput() { InterlockedExchange(&outputOwner, kFree); }

uint16_t ErrorNumber(DWORD error) {
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return kShortWrite;
  return static_cast<uint16_t>(error > 0xFFFF ? 0xFFFF : error);
}

uint16_t WriteAll(const char* bytes, size_t count) {
  while (count > 0) {
    const DWORD chunk = count > 0x10000 ? 0x10000 : static_cast<DWORD>(count);
    DWORD written = 0;
    if (!WriteFile(output, bytes, chunk, &written, nullptr)) return ErrorNumber(GetLastError());
    if (written < chunk) return kShortWrite;
    bytes += chunk;
    count -= chunk;
  }
  return 0;
}

uint16_t PassOnHeld() {
  const uint16_t error = WriteAll(held, heldEnd);
  heldEnd = 0;  // what could not go is dropped, so that nothing comes twice or after an error line
  return error;
}

BOOL WINAPI OnBreak(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // A write in progress keeps what it has handed on; held bytes not yet offered still go.
  if (InterlockedCompareExchange(&outputOwner, kBreak, kFree) == kFree) PassOnHeld();
  ExitProcess(kBreakStatus);
}

// The program name ends at its closing quote if it begins with one, else at the first blank or tab.
Text CommandTail() {
  const char* line = GetCommandLineA();
  size_t i = 0;
  if (line[0] == '"') {
    for (i = 1; line[i] != '\0' && line[i] != '"'; ++i) {
    }
    if (line[i] == '"') ++i;
  } else {
    while (line[i] != '\0' && line[i] != ' ' && line[i] != '\t') ++i;
  }
  size_t end = i;
  while (line[end] != '\0') ++end;
  return Text{line + i, end - i};
}

}  // namespace

namespace platform {

size_t CommandLinePieceCount() { return 1; }
Text CommandLinePiece(size_t) { return tail; }

LocalDate Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return LocalDate{now.wYear, now.wMonth, now.wDay};
}

LineEnd OutputLineEnd() { return LineEnd::kCrLf; }
Drawing OutputDrawing() { return utf8Console ? Drawing::kUtf8 : Drawing::kCodePage437; }

uint16_t WriteOutput(const char* bytes, size_t count) {
  TakeOutput();
  uint16_t error = 0;
  if (!holdBack) {
    error = WriteAll(bytes, count);
  } else {
    if (heldEnd + count > sizeof held) error = PassOnHeld();
    if (error == 0 && count > sizeof held) {
      error = WriteAll(bytes, count);
    } else if (error == 0) {
      memcpy(held + heldEnd, bytes, count);
      heldEnd += count;
    }
  }
  ReleaseOutput();
  return error;
}

uint16_t PassOnHeldOutput() {
  TakeOutput();
  const uint16_t error = PassOnHeld();
  ReleaseOutput();
  return error;
}

uint32_t CodeLocation(const void* address) {
  // Relative to the image, so that the same build always names the same place.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(&__ImageBase));
}

void EndProcess(uint16_t status) { ExitProcess(status); }

}  // namespace platform

void WindowsStart() {
  tail = CommandTail();
  output = GetStdHandle(STD_OUTPUT_HANDLE);
  const bool console = GetFileType(output) == FILE_TYPE_CHAR;
  holdBack = !console;
  utf8Console = console && GetConsoleOutputCP() == kUtf8CodePage;
  SetConsoleCtrlHandler(OnBreak, TRUE);
  ProgramEntry();
}
