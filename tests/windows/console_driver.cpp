// Runs a program on a real console under wine, where a break or a code page can reach it.
//   console_driver break FINDINGS EVENT PROGRAM ARGS...     the break once the program is blocked on a
//                                                           full pipe with its held output
//   console_driver idle FINDINGS EVENT PROGRAM ARGS...      the break while the program, held as it
//                                                           asks for today's date, writes nothing
//   console_driver error FINDINGS EVENT PROGRAM ARGS...     the break while the program, held as it
//                                                           writes its run-time error line, ends
//   console_driver draw FINDINGS CODEPAGE PROGRAM ARGS...   the program on CONOUT$, the screen read back
//   console_driver file FINDINGS CODEPAGE PROGRAM ARGS...   the program into a file, the console's
//                                                           output code page CODEPAGE all the same
// EVENT: C (Ctrl-C) or Break (Ctrl-Break); in the break mode also twice: a Ctrl-C, and once the
// program has answered it, another.
// The findings go to a file: the console of `script` is full of escape sequences.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <stdio.h>
#include <string.h>

#include <string>

namespace {

BOOL WINAPI KeepRunning(DWORD) { return TRUE; }

std::string CommandLine(int argc, char** argv, int first) {
  std::string line = std::string("\"") + argv[first] + "\"";
  for (int i = first + 1; i < argc; ++i) line += std::string(" ") + argv[i];
  return line;
}

// The program's standard output on the handle given, its input and errors the driver's own.
STARTUPINFOA WithOutput(HANDLE output) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  return startup;
}

DWORD Finish(PROCESS_INFORMATION& process) {
  WaitForSingleObject(process.hProcess, 20000);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

std::string ReadAll(HANDLE reader) {
  std::string output;
  char buffer[4096];
  for (DWORD n; ReadFile(reader, buffer, sizeof buffer, &n, nullptr) && n > 0;) output.append(buffer, n);
  return output;
}

// Byte by byte until a write that may not wait takes nothing: then the pipe is full. The pipe stays
// as it is asked to, for the program too.
DWORD FillPipe(HANDLE writer, DWORD then) {
  DWORD mode = PIPE_NOWAIT;
  SetNamedPipeHandleState(writer, &mode, nullptr, nullptr);
  DWORD filled = 0;
  for (DWORD n; WriteFile(writer, "f", 1, &n, nullptr) && n == 1;) filled += n;
  SetNamedPipeHandleState(writer, &then, nullptr, nullptr);
  return filled;
}

// The break as Windows sends it, which wine's GenerateConsoleCtrlEvent cannot for Ctrl-Break: a thread
// in the program at kernelbase's CtrlRoutine. Its address here holds there only where kernelbase lies
// at the same place in both, so the program's module at that place is asked its name first.
HANDLE StartBreak(HANDLE process, DWORD event, DWORD* thread) {
  const HMODULE kernelbase = GetModuleHandleA("kernelbase.dll");
  char name[32] = "";
  K32GetModuleBaseNameA(process, kernelbase, name, sizeof name);
  if (lstrcmpiA(name, "kernelbase.dll") != 0) return nullptr;
  const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(GetProcAddress(kernelbase, "CtrlRoutine"));
  return CreateRemoteThread(process, nullptr, 0, routine, reinterpret_cast<void*>(static_cast<uintptr_t>(event)), 0,
                            thread);
}

int Break(FILE* findings, const char* event, std::string command) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE reader, writer;
  if (!CreatePipe(&reader, &writer, &inherit, 4096)) return 2;
  SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
  const DWORD filled = FillPipe(writer, PIPE_WAIT);
  STARTUPINFOA startup = WithOutput(writer);
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    return 3;
  }
  CloseHandle(writer);
  bool blocked = false;
  // PeekNamedPipe counts the bytes of a write that waits for room, too.
  for (int waited = 0; waited < 2000 && !blocked; ++waited) {
    DWORD available = 0;
    PeekNamedPipe(reader, nullptr, 0, nullptr, &available, nullptr);
    blocked = available > filled;
    if (!blocked) Sleep(5);
  }
  const bool twice = strcmp(event, "twice") == 0;
  bool ended = false;
  if (strcmp(event, "C") == 0) {
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    // The event reaches the program on a thread of its own, some time after the call returns.
    Sleep(1000);
  } else {
    // The program's answer to the first break is awaited; a second one, as the console sends it, then
    // has to end the run while the pipe stays full.
    const HANDLE thread = StartBreak(process.hProcess, twice ? CTRL_C_EVENT : CTRL_BREAK_EVENT, nullptr);
    if (thread == nullptr) return 6;
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    if (twice) {
      GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
      ended = WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0;
    }
  }
  const std::string output = ReadAll(reader);
  const DWORD status = Finish(process);
  fprintf(findings, "blocked %d\n", blocked ? 1 : 0);
  if (twice) fprintf(findings, "ended %d\n", ended ? 1 : 0);
  fprintf(findings, "status %lu\n", status);
  if (output.size() >= filled) fwrite(output.data() + filled, 1, output.size() - filled, findings);
  return 0;
}

// The driver is built for the program's processor, as its debugger has to be.
void SetInstructionPointer(CONTEXT& context, const void* at) {
#ifdef _WIN64
  context.Rip = reinterpret_cast<DWORD64>(at);
#else
  context.Eip = reinterpret_cast<DWORD>(at);
#endif
}

void SetBreakpoint(HANDLE process, BYTE* at, BYTE instruction) {
  WriteProcessMemory(process, at, &instruction, 1, nullptr);
  FlushInstructionCache(process, at, 1);
}

// The program runs under the driver as its debugger, stopped on a call while the break comes: at
// GetLocalTime (idle), its break handler in place and no write in flight, or at its second WriteFile
// (error), the run-time error line once its first write, of the held output to a full pipe that may
// not wait, took nothing. Its main thread goes no further meanwhile. A program that answers the
// break and runs on makes the call after all, the pipe emptied first so that the error line fits.
int Held(FILE* findings, bool error, DWORD breakEvent, std::string command) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE reader, writer;
  if (!CreatePipe(&reader, &writer, &inherit, error ? 4096 : 65536)) return 2;
  SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
  const DWORD filled = error ? FillPipe(writer, PIPE_NOWAIT) : 0;
  STARTUPINFOA startup = WithOutput(writer);
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                      &startup, &process)) {
    return 3;
  }
  CloseHandle(writer);
  // kernel32 lies at the same address in every process.
  const auto target = reinterpret_cast<BYTE*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), error ? "WriteFile" : "GetLocalTime"));
  const int stopAt = error ? 2 : 1;
  const BYTE instruction = *target;
  int calls = 0;
  bool armed = false, stopped = false;
  DWORD breakThread = 0;
  CONTEXT atCall = {};
  DWORD status = 0;
  for (bool running = true; running;) {
    DEBUG_EVENT event;
    if (!WaitForDebugEvent(&event, 10000)) {
      TerminateProcess(process.hProcess, 1);  // the program stands still: the finding is status 1
      status = 1;
      break;
    }
    DWORD answer = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        CloseHandle(event.u.LoadDll.hFile);
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        status = event.u.ExitProcess.dwExitCode;
        running = false;
        break;
      case EXIT_THREAD_DEBUG_EVENT:
        if (event.dwThreadId == breakThread) {  // answered without an end: on with the call
          SetThreadContext(process.hThread, &atCall);
        }
        break;
      case EXCEPTION_DEBUG_EVENT: {
        const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
        if (record.ExceptionCode == DBG_CONTROL_C) {
          breakThread = event.dwThreadId;
          answer = DBG_EXCEPTION_NOT_HANDLED;  // on to the program's own handler
        } else if (record.ExceptionCode == EXCEPTION_SINGLE_STEP && event.dwThreadId == process.dwThreadId) {
          SetBreakpoint(process.hProcess, target, 0xCC);  // past the call's first instruction
        } else if (record.ExceptionCode != EXCEPTION_BREAKPOINT) {
          answer = DBG_EXCEPTION_NOT_HANDLED;
        } else if (!armed) {  // the loader's breakpoint: now set ours
          SetBreakpoint(process.hProcess, target, 0xCC);
          armed = true;
        } else if (record.ExceptionAddress == target) {
          SetBreakpoint(process.hProcess, target, instruction);
          CONTEXT context = {};
          context.ContextFlags = CONTEXT_FULL;
          GetThreadContext(process.hThread, &context);
          SetInstructionPointer(context, target);
          if (++calls < stopAt) {  // this call goes on, one instruction, and the next stops again
            context.EFlags |= 0x100;
            SetThreadContext(process.hThread, &context);
            break;
          }
          atCall = context;
          // A thread that the system suspends would not take the signal that brings Ctrl-C, so the
          // main thread spins on a jump to itself instead of calling on.
          static const BYTE spin[] = {0xEB, 0xFE};
          void* loop = VirtualAllocEx(process.hProcess, nullptr, sizeof spin, MEM_COMMIT, PAGE_EXECUTE_READWRITE);
          WriteProcessMemory(process.hProcess, loop, spin, sizeof spin, nullptr);
          FlushInstructionCache(process.hProcess, loop, sizeof spin);
          SetInstructionPointer(context, loop);
          SetThreadContext(process.hThread, &context);
          stopped = true;
          char drained[4096];  // room for the error line
          for (DWORD left = filled, n; left > 0; left -= n) {
            if (!ReadFile(reader, drained, left < sizeof drained ? left : sizeof drained, &n, nullptr) || n == 0) break;
          }
          ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
          if (breakEvent == CTRL_C_EVENT) {
            GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
          } else {
            const HANDLE thread = StartBreak(process.hProcess, breakEvent, &breakThread);
            if (thread == nullptr) return 6;
            CloseHandle(thread);
          }
          continue;
        }
        break;
      }
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, answer);
  }
  const std::string output = ReadAll(reader);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  fprintf(findings, "stopped %d\nstatus %lu\n", stopped ? 1 : 0, status);
  fwrite(output.data(), 1, output.size(), findings);
  return 0;
}

// The program's output on the console's screen, read back, or in a file.
int Draw(FILE* findings, UINT codePage, bool toFile, std::string command) {
  if (!SetConsoleOutputCP(codePage)) return 4;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  const HANDLE target =
      toFile ? CreateFileA("program.out", GENERIC_READ | GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr)
             : CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
  if (target == INVALID_HANDLE_VALUE) return 5;
  CONSOLE_SCREEN_BUFFER_INFO before;
  GetConsoleScreenBufferInfo(target, &before);
  STARTUPINFOA startup = WithOutput(target);
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    return 3;
  }
  const DWORD status = Finish(process);
  fprintf(findings, "status %lu\n", status);
  if (toFile) {
    SetFilePointer(target, 0, nullptr, FILE_BEGIN);
    const std::string output = ReadAll(target);
    fwrite(output.data(), 1, output.size(), findings);
    return 0;
  }
  CONSOLE_SCREEN_BUFFER_INFO after;
  GetConsoleScreenBufferInfo(target, &after);
  // Each screen row the program wrote, as UTF-8, blanks at the end cut.
  for (SHORT row = before.dwCursorPosition.Y; row <= after.dwCursorPosition.Y; ++row) {
    wchar_t cells[512];
    DWORD read = 0;
    const DWORD width = before.dwSize.X < 512 ? before.dwSize.X : 512;
    ReadConsoleOutputCharacterW(target, cells, width, COORD{0, row}, &read);
    while (read > 0 && cells[read - 1] == L' ') --read;
    char line[2048];
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, cells, static_cast<int>(read), line, sizeof line, nullptr, nullptr);
    fwrite(line, 1, static_cast<size_t>(bytes), findings);
    fputc('\n', findings);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 1;
  SetConsoleCtrlHandler(KeepRunning, TRUE);
  FILE* findings = fopen(argv[2], "wb");
  if (findings == nullptr) return 1;
  const std::string mode = argv[1], command = CommandLine(argc, argv, 4);
  const DWORD breakEvent = strcmp(argv[3], "Break") == 0 ? CTRL_BREAK_EVENT : CTRL_C_EVENT;
  int result = 1;
  if (mode == "break") result = Break(findings, argv[3], command);
  if (mode == "idle" || mode == "error") result = Held(findings, mode == "error", breakEvent, command);
  if (mode == "draw" || mode == "file") {
    result = Draw(findings, static_cast<UINT>(atoi(argv[3])), mode == "file", command);
  }
  fclose(findings);
  return result;
}
