// Runs a program on a real console under wine, where a break or a code page can reach it.
//   console_driver break FINDINGS - PROGRAM ARGS...           a Ctrl-C once the program is blocked
//                                                             on a full pipe
//   console_driver idle FINDINGS - PROGRAM ARGS...            a Ctrl-C while the program, held as
//                                                             it asks for today's date, writes nothing
//   console_driver draw FINDINGS CODEPAGE PROGRAM ARGS...     the program on CONOUT$, the screen read back
// The findings go to a file: the console of `script` is full of escape sequences.
#include <windows.h>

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

// Byte by byte until a write that may not wait takes nothing: then the pipe is full.
DWORD FillPipe(HANDLE writer) {
  DWORD mode = PIPE_NOWAIT;
  SetNamedPipeHandleState(writer, &mode, nullptr, nullptr);
  DWORD filled = 0;
  for (DWORD n; WriteFile(writer, "f", 1, &n, nullptr) && n == 1;) filled += n;
  mode = PIPE_WAIT;
  SetNamedPipeHandleState(writer, &mode, nullptr, nullptr);
  return filled;
}

int Break(FILE* findings, std::string command) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE reader, writer;
  if (!CreatePipe(&reader, &writer, &inherit, 4096)) return 2;
  SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
  const DWORD filled = FillPipe(writer);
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
  GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  // The event reaches the program on a thread of its own, some time after the call returns.
  Sleep(1000);
  std::string output;
  char buffer[4096];
  for (DWORD n; ReadFile(reader, buffer, sizeof buffer, &n, nullptr) && n > 0;) output.append(buffer, n);
  const DWORD status = Finish(process);
  fprintf(findings, "blocked %d\nstatus %lu\n", blocked ? 1 : 0, status);
  if (output.size() >= filled) fwrite(output.data() + filled, 1, output.size() - filled, findings);
  return 0;
}

// The program runs under the driver as its debugger, stopped by a breakpoint on GetLocalTime: its
// break handler is in place, and no write is in flight. Its main thread then goes no further while
// the Ctrl-C comes, so only the break can end the run.
int Idle(FILE* findings, std::string command) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE reader, writer;
  if (!CreatePipe(&reader, &writer, &inherit, 65536)) return 2;
  SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = WithOutput(writer);
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                      &startup, &process)) {
    return 3;
  }
  CloseHandle(writer);
  // kernel32 lies at the same address in every process.
  const auto target = reinterpret_cast<BYTE*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetLocalTime"));
  bool armed = false, stopped = false;
  DWORD status = 0;
  for (bool running = true; running;) {
    DEBUG_EVENT event;
    if (!WaitForDebugEvent(&event, 10000)) {
      TerminateProcess(process.hProcess, 1);  // the break never came: the finding is status 1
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
      case EXCEPTION_DEBUG_EVENT: {
        const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
        if (record.ExceptionCode == DBG_CONTROL_C) {
          answer = DBG_EXCEPTION_NOT_HANDLED;  // on to the program's own handler
        } else if (record.ExceptionCode != EXCEPTION_BREAKPOINT) {
          answer = DBG_EXCEPTION_NOT_HANDLED;
        } else if (!armed) {  // the loader's breakpoint: now set ours
          const BYTE breakpoint = 0xCC;
          WriteProcessMemory(process.hProcess, target, &breakpoint, 1, nullptr);
          FlushInstructionCache(process.hProcess, target, 1);
          armed = true;
        } else if (record.ExceptionAddress == target && !stopped) {
          // A thread that the system suspends would not take the signal that brings the break, so
          // the main thread spins on a jump to itself instead of calling on.
          static const BYTE spin[] = {0xEB, 0xFE};
          void* loop = VirtualAllocEx(process.hProcess, nullptr, sizeof spin, MEM_COMMIT, PAGE_EXECUTE_READWRITE);
          WriteProcessMemory(process.hProcess, loop, spin, sizeof spin, nullptr);
          FlushInstructionCache(process.hProcess, loop, sizeof spin);
          HANDLE thread = OpenThread(THREAD_ALL_ACCESS, FALSE, event.dwThreadId);
          CONTEXT context = {};
          context.ContextFlags = CONTEXT_CONTROL;
          GetThreadContext(thread, &context);
          context.Rip = reinterpret_cast<DWORD64>(loop);
          SetThreadContext(thread, &context);
          CloseHandle(thread);
          stopped = true;
          ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
          GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
          continue;
        }
        break;
      }
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, answer);
  }
  std::string output;
  char buffer[4096];
  for (DWORD n; ReadFile(reader, buffer, sizeof buffer, &n, nullptr) && n > 0;) output.append(buffer, n);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  fprintf(findings, "stopped %d\nstatus %lu\n", stopped ? 1 : 0, status);
  fwrite(output.data(), 1, output.size(), findings);
  return 0;
}

int Draw(FILE* findings, UINT codePage, std::string command) {
  if (!SetConsoleOutputCP(codePage)) return 4;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr);
  if (screen == INVALID_HANDLE_VALUE) return 5;
  CONSOLE_SCREEN_BUFFER_INFO before;
  GetConsoleScreenBufferInfo(screen, &before);
  STARTUPINFOA startup = WithOutput(screen);
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    return 3;
  }
  const DWORD status = Finish(process);
  CONSOLE_SCREEN_BUFFER_INFO after;
  GetConsoleScreenBufferInfo(screen, &after);
  fprintf(findings, "status %lu\n", status);
  // Each screen row the program wrote, as UTF-8, blanks at the end cut.
  for (SHORT row = before.dwCursorPosition.Y; row <= after.dwCursorPosition.Y; ++row) {
    wchar_t cells[512];
    DWORD read = 0;
    const DWORD width = before.dwSize.X < 512 ? before.dwSize.X : 512;
    ReadConsoleOutputCharacterW(screen, cells, width, COORD{0, row}, &read);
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
  const std::string command = CommandLine(argc, argv, 4);
  int result = 1;
  if (strcmp(argv[1], "break") == 0) result = Break(findings, command);
  if (strcmp(argv[1], "idle") == 0) result = Idle(findings, command);
  if (strcmp(argv[1], "draw") == 0) result = Draw(findings, static_cast<UINT>(atoi(argv[3])), command);
  fclose(findings);
  return result;
}
