// Windows console: GetCommandLineA's tail, GetLocalTime, WriteFile on standard output, Ctrl-C.
#include <windows.h>

#include "frame/entry.h"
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

DWORD WINAPI PassOnBreak(LPVOID) { PassOnHeldAndEnd(); }

// How long a break's thread leaves the end to the program's thread, which ends the run at its next
// write or its end, within microseconds unless a write blocks; far above that on a loaded machine.
constexpr DWORD kBreakGraceMs = 1000;

// Ctrl-C and Ctrl-Break come on a thread of their own, beside the program's, which runs on untouched
// (a thread stopped from outside may hold a lock the end needs). The break is noted here and handed
// to the program's thread, which ends the run itself: no thread is ended from beside it in the midst
// of a system call where it need not be (under wine a TerminateProcess from this thread can wait for
// ever on the program's thread inside a console call). Only where the program has not ended the run
// within the grace, its thread blocked in a write, does this thread act: on a console it ends the
// run; held output that the program's thread does not hold goes on a thread of its own, since passing
// it on into a full pipe may block, and a handler that blocked would keep the next event, the second
// break, from being delivered (wine calls the handlers for one event at a time). A break is handled
// here all the same, so that the system's default handler, which calls ExitProcess, never runs. One
// that comes while an end is under way, the program's own or another break's, changes nothing, and its
// thread waits to be ended with the process, as Microsoft's HandlerRoutine allows (another thread of
// the process may end the handler's): were it to return, its thread's own end might find it the last
// thread and end the process too, beside the end under way; and under wine a process ended beside a
// thread on its way out can hang, so a handler returns only where the run goes on without it.
BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  BreakNoted noted = NoteBreak();
  if (noted == BreakNoted::kHandedOver) {
    Sleep(kBreakGraceMs);
    noted = TakeBreakOver();
  }
  if (noted == BreakNoted::kChangesNothing) platform::AwaitEnd();
  if (noted == BreakNoted::kOutputTaken) {
    // Its handle is left open: the thread ends the process, and the handle with it.
    if (CreateThread(nullptr, 0, PassOnBreak, nullptr, 0, nullptr) == nullptr) {
      PassOnHeldAndEnd();  // no thread to be had: passed on here, at the risk of delaying the next event
    }
    Sleep(kBreakGraceMs);  // the pass-on's end, nearly always, comes while this thread sleeps
  }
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
// The same programs come for 32-bit and for 64-bit Windows, each archive with the examples.
Text ExamplesPlace() { return Literal(DAYNUMBER_ARCHIVE "-WIN32.zip and " DAYNUMBER_ARCHIVE "-WIN64.zip"); }
bool LongOptions() { return false; }

bool OutputHeldBack() { return !console; }

// Texts are far below 4 GiB, so one call takes each.
uint16_t WriteStandardOutput(const char* bytes, size_t count, size_t* written) {
  const auto write = [](const char* part, uint32_t size, uint32_t* taken) {
    DWORD took = 0;
    const BOOL done = WriteFile(output, part, size, &took, nullptr);
    *taken = took;
    return done != 0;
  };
  return WriteOutput(write, [] { return static_cast<uint32_t>(GetLastError()); }, console, bytes, count, written);
}

uint32_t CodeLocation(const void* address) {
  // Relative to the image, so that the same build always names the same place.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(&__ImageBase));
}

void EndProcess(uint16_t status) { ExitProcess(status); }

// TerminateProcess takes no lock that the program's thread may hold (ExitProcess takes the loader's),
// and what was written is already the system's; from another thread than the program's it only
// starts the end, so this thread then waits. The frame asks for it only where no other thread has
// begun an end: Microsoft documents ExitProcess and TerminateProcess each alone, not one beside the
// other, and under wine a TerminateProcess beside an ExitProcess can wait for ever.
void EndOnBreak() {
  if (!TerminateProcess(GetCurrentProcess(), 255)) ExitProcess(255);
  AwaitEnd();
}

void AwaitEnd() {
  for (;;) Sleep(INFINITE);
}

}  // namespace platform

void WindowsStart() {
  // First, so that a break finds the program's answer as soon as it can. It fails only for want of
  // memory, and then a break ends the run as one before this point does; no reason to refuse the run.
  (void)SetConsoleCtrlHandler(OnControl, TRUE);
  tail = CommandTail();
  // No standard output (a null or invalid handle) is no console: held back, and the first write of it
  // fails with the handle's error, as any failed write does.
  output = GetStdHandle(STD_OUTPUT_HANDLE);
  console = GetFileType(output) == FILE_TYPE_CHAR;
  // 0 where it fails: then not 65001, and the drawing stays in code page 437.
  utf8Console = console && GetConsoleOutputCP() == kUtf8CodePage;
  ProgramEntry();
}
