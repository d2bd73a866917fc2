// Windows console: GetCommandLineA's tail, GetLocalTime, WriteFile on standard output, Ctrl-C.
#include <windows.h>

#include "platform/platform.h"
#include "platform/windows_command_line.h"
#include "platform/windows_output.h"

extern "C" {
extern const IMAGE_DOS_HEADER __ImageBase;
[[noreturn]] void WindowsStart();
}

namespace {

constexpr UINT kUtf8CodePage = 65001;

Text tail;
HANDLE output;
bool console;
bool utf8Console;

DWORD programThread;

// Ctrl-C and Ctrl-Break arrive on a thread of their own; the program's thread is held still
// meanwhile, so that the break interrupts it as a signal or INT 23h does elsewhere.
BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  const HANDLE program = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, programThread);
  SuspendThread(program);
  CONTEXT context;
  context.ContextFlags = CONTEXT_CONTROL;
  GetThreadContext(program, &context);  // SuspendThread only asks; this waits until the thread stands
  OnBreakRequest();
  ResumeThread(program);
  CloseHandle(program);
  return TRUE;
}

Text CommandTail() {
  const char* line = GetCommandLineA();
  const size_t start = platform::ProgramNameEnd(line);
  size_t end = start;
  while (line[end] != '\0') ++end;
  return Text{line + start, end - start};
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

bool OutputHeldBack() { return !console; }

// Texts are far below 4 GiB, so one call takes each.
uint16_t WriteStandardOutput(const char* bytes, size_t count, size_t* written) {
  DWORD taken = 0;
  const BOOL done = WriteFile(output, bytes, static_cast<DWORD>(count), &taken, nullptr);
  *written = WrittenCount(done, console, count, taken);
  return done ? 0 : WriteErrorNumber(GetLastError());
}

uint32_t CodeLocation(const void* address) {
  // Relative to the image, so that the same build always names the same place.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(&__ImageBase));
}

void EndProcess(uint16_t status) { ExitProcess(status); }

}  // namespace platform

void WindowsStart() {
  programThread = GetCurrentThreadId();
  tail = CommandTail();
  output = GetStdHandle(STD_OUTPUT_HANDLE);
  console = GetFileType(output) == FILE_TYPE_CHAR;
  utf8Console = console && GetConsoleOutputCP() == kUtf8CodePage;
  SetConsoleCtrlHandler(OnControl, TRUE);
  ProgramEntry();
}
