// Runs a program on a real console under wine, where a break or a code page can reach it.
//   console_driver break FINDINGS EVENT PROGRAM ARGS...     the break once the program is blocked on a
//                                                           full pipe with its held output
//   console_driver idle FINDINGS EVENT PROGRAM ARGS...      the break while the program, held as it
//                                                           asks for today's date, writes nothing
//   console_driver error FINDINGS EVENT PROGRAM ARGS...     the break while the program, held as it
//                                                           writes its run-time error line, ends
//   console_driver first FINDINGS EVENT PROGRAM ARGS...     the break at the program's first
//                                                           instruction, before its handler
//   console_driver installed FINDINGS EVENT PROGRAM ARGS... the break at its first call after it
//   console_driver exit FINDINGS C PROGRAM ARGS...          a Ctrl-C answered while the program's
//                                                           thread is inside ExitProcess, its locks held
//   console_driver beside-exit FINDINGS C PROGRAM ARGS...   a Ctrl-C answered as ExitProcess ends the
//                                                           other threads
//   console_driver second FINDINGS EVENT PROGRAM ARGS...    the break while the program holds its first
//                                                           text, the pipe full, then a second Ctrl-C
//   console_driver sweep FINDINGS RUNS PROGRAM ARGS...      RUNS runs, each with one or two Ctrl-C at
//                                                           random times about the end of the run
//   console_driver ending FINDINGS RUNS,EVENT,TARGET PROGRAM ARGS...
//                                                           RUNS runs, each with one break at a random
//                                                           moment of the run's last part and its end,
//                                                           on a fresh screen buffer or into a file
//   console_driver draw FINDINGS CODEPAGE PROGRAM ARGS...   the program on CONOUT$, the screen read back
//   console_driver file FINDINGS CODEPAGE PROGRAM ARGS...   the program into a file, the console's
//                                                           output code page CODEPAGE all the same
// EVENT: C (Ctrl-C) or Break (Ctrl-Break); in the break mode also twice: a Ctrl-C, and once the
// program has answered it, another.
// The findings go to a file: the console of `script` is full of escape sequences.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#include <tlhelp32.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

BOOL WINAPI KeepRunning(DWORD) { return TRUE; }

// A loaded wine now and then refuses a process before it runs any of it (error 1359): tried again,
// since nothing of the program has run; a few refusals in a row are the caller's finding.
bool Start(std::string& command, DWORD flags, STARTUPINFOA* startup, PROCESS_INFORMATION* process) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) Sleep(100);
    if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, flags, nullptr, nullptr, startup, process)) {
      return true;
    }
  }
  return false;
}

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
BYTE* CtrlRoutineIn(HANDLE process) {
  const HMODULE kernelbase = GetModuleHandleA("kernelbase.dll");
  char name[32] = "";
  K32GetModuleBaseNameA(process, kernelbase, name, sizeof name);
  if (lstrcmpiA(name, "kernelbase.dll") != 0) return nullptr;
  return reinterpret_cast<BYTE*>(GetProcAddress(kernelbase, "CtrlRoutine"));
}

HANDLE StartBreak(HANDLE process, DWORD event, DWORD* thread) {
  const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(CtrlRoutineIn(process));
  if (routine == nullptr) return nullptr;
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
  if (!Start(command, 0, &startup, &process)) {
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

const void* InstructionPointer(const CONTEXT& context) {
#ifdef _WIN64
  return reinterpret_cast<const void*>(context.Rip);
#else
  return reinterpret_cast<const void*>(context.Eip);
#endif
}

// Where a call just made returns to: the word on top of the stack.
BYTE* ReturnAddress(HANDLE process, const CONTEXT& context) {
#ifdef _WIN64
  const auto top = reinterpret_cast<const void*>(context.Rsp);
#else
  const auto top = reinterpret_cast<const void*>(context.Esp);
#endif
  BYTE* at = nullptr;
  ReadProcessMemory(process, top, &at, sizeof at, nullptr);
  return at;
}

// An exchange of a register with a word in memory at a fixed place (xchg with ModRM mod 0, r/m 5,
// a REX prefix before it or not): how the frame takes and gives up its output.
bool IsExchangeWithMemory(HANDLE process, const void* at) {
  BYTE code[3] = {};
  ReadProcessMemory(process, at, code, sizeof code, nullptr);
  const BYTE* opcode = (code[0] & 0xF0) == 0x40 ? code + 1 : code;
  return opcode[0] == 0x87 && (opcode[1] & 0xC7) == 0x05;
}

bool SetBreakpoint(HANDLE process, BYTE* at, BYTE instruction) {
  if (!WriteProcessMemory(process, at, &instruction, 1, nullptr)) return false;
  FlushInstructionCache(process, at, 1);
  return true;
}

// A jump to itself in the program, where its main thread spins: a thread that the system suspends
// would not take the signal that brings Ctrl-C, and a spinning one keeps the locks it holds.
void* SpinLoop(HANDLE process) {
  static const BYTE spin[] = {0xEB, 0xFE};
  void* loop = VirtualAllocEx(process, nullptr, sizeof spin, MEM_COMMIT, PAGE_EXECUTE_READWRITE);
  WriteProcessMemory(process, loop, spin, sizeof spin, nullptr);
  FlushInstructionCache(process, loop, sizeof spin);
  return loop;
}

// Where the main thread is held while the break comes: the call-th time it reaches each address of
// the list in turn, the last one the place.
struct Stop {
  BYTE* at;
  int call;
};

// How the break meets the program held there. kAtStop: the break comes while the main thread spins
// at the stop. kBetweenTexts: the main thread goes on from the stop, one instruction at a time, until
// it has given up the output with its first text held; there it spins, the pipe full, and a first
// Ctrl-C passes on what is held, blocked, and a second one comes once the program has been quiet for
// a second. kInExit and kBesideExit: a Ctrl-C comes while the main thread is held as it asks for
// today's date; its thread is held before the program's handler runs while the main thread goes on
// to its end, to the stop inside ExitProcess; there the main thread spins, holding the loader's and
// the PEB's locks, and the handler runs (kInExit), or both go on at once (kBesideExit). In kInExit
// the main thread goes on with ExitProcess once the handler has had two seconds to end the run: the
// program's end under way, the break must change nothing, and the run ends with its own status.
enum class Meeting { kAtStop, kBetweenTexts, kInExit, kBesideExit };

BYTE* Kernel32(const char* name) {
  // kernel32, kernelbase and ntdll lie at the same address in every process.
  return reinterpret_cast<BYTE*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name));
}

// The program runs under the driver as its debugger, held on a call while the break comes: at
// GetLocalTime (idle), its break handler in place and no write in flight, or at its second WriteFile
// (error), the run-time error line once its first write, of the held output to a full pipe that may
// not wait, took nothing; at its first instruction, before its handler is in place (first), or at its
// first call after installing it (installed); inside ExitProcess (exit, beside-exit), all its output
// written; just after its first text, held (second). Its main thread goes no further meanwhile. A program that answers the break and runs on
// makes the call after all, the pipe emptied first so that the error line fits.
int Held(FILE* findings, const std::string& mode, DWORD breakEvent, std::string command) {
  const bool error = mode == "error";
  const Meeting meeting = mode == "exit"          ? Meeting::kInExit
                          : mode == "beside-exit" ? Meeting::kBesideExit
                          : mode == "second"      ? Meeting::kBetweenTexts
                                                  : Meeting::kAtStop;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE reader, writer;
  const bool full = error || meeting == Meeting::kBetweenTexts;
  if (!CreatePipe(&reader, &writer, &inherit, full ? 4096 : 65536)) return 2;
  SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
  const DWORD filled = full ? FillPipe(writer, error ? PIPE_NOWAIT : PIPE_WAIT) : 0;
  STARTUPINFOA startup = WithOutput(writer);
  PROCESS_INFORMATION process;
  if (!Start(command, DEBUG_ONLY_THIS_PROCESS, &startup, &process)) {
    return 3;
  }
  CloseHandle(writer);
  Stop stops[2] = {};
  int stopCount = 1;
  if (error) {
    stops[0] = {Kernel32("WriteFile"), 2};
  } else if (mode == "installed") {
    stops[1] = {Kernel32("GetCommandLineA"), 1};  // the entry first, stops[0], set below
    stopCount = 2;
  } else if (mode != "first") {
    stops[0] = {Kernel32("GetLocalTime"), 1};
  }
  BYTE* const exitStop = reinterpret_cast<BYTE*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtTerminateProcess"));
  int next = 0, calls = 0;
  int exchanges = -1;  // kBetweenTexts: counted once the main thread steps, from the stop's return
  bool secondDue = false;
  bool exitParked = false;  // kInExit: the main thread spins inside ExitProcess while the handler runs
  // kAtStop: the break's thread neither ended the run nor returned within some seconds, far above the
  // program's grace: it waits for the end under way, the program's, which goes on with its call.
  bool answerDue = false;
  BYTE instruction = 0;
  bool armed = false, stopped = false;
  DWORD breakThread = 0;
  HANDLE heldBreak = nullptr;  // the Ctrl-C thread, held before the handler, in kInExit and kBesideExit
  CONTEXT atCall = {};
  DWORD status = 0;
  const auto arm = [&](BYTE* at) {
    ReadProcessMemory(process.hProcess, at, &instruction, 1, nullptr);
    SetBreakpoint(process.hProcess, at, 0xCC);
  };
  // The main thread spins at context, and the break comes.
  const auto park = [&](CONTEXT context, const DEBUG_EVENT& event) {
    atCall = context;
    SetInstructionPointer(context, SpinLoop(process.hProcess));
    SetThreadContext(process.hThread, &context);
    stopped = true;
    char drained[4096];  // room for the error line
    for (DWORD left = error ? filled : 0, n; left > 0; left -= n) {
      if (!ReadFile(reader, drained, left < sizeof drained ? left : sizeof drained, &n, nullptr) || n == 0) break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
    secondDue = meeting == Meeting::kBetweenTexts;
    answerDue = meeting == Meeting::kAtStop;
    if (breakEvent == CTRL_C_EVENT) {
      GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
      return true;
    }
    const HANDLE thread = StartBreak(process.hProcess, breakEvent, &breakThread);
    if (thread == nullptr) return false;
    CloseHandle(thread);
    return true;
  };
  for (bool running = true; running;) {
    DEBUG_EVENT event;
    if (!WaitForDebugEvent(&event, answerDue ? 4000 : secondDue || exitParked ? (exitParked ? 2000 : 1000) : 10000)) {
      if (answerDue) {
        answerDue = false;
        SuspendThread(process.hThread);
        SetThreadContext(process.hThread, &atCall);
        ResumeThread(process.hThread);
        continue;
      }
      if (exitParked) {  // on with ExitProcess, where the main thread was held
        exitParked = false;
        SuspendThread(process.hThread);
        SetThreadContext(process.hThread, &atCall);
        ResumeThread(process.hThread);
        continue;
      }
      if (secondDue) {
        secondDue = false;
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        continue;
      }
      TerminateProcess(process.hProcess, 1);  // the program stands still: the finding is status 1
      status = 1;
      break;
    }
    DWORD answer = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        CloseHandle(event.u.CreateProcessInfo.hFile);
        if (mode == "first" || mode == "installed") {
          stops[0] = {reinterpret_cast<BYTE*>(event.u.CreateProcessInfo.lpStartAddress), 1};
        }
        break;
      case LOAD_DLL_DEBUG_EVENT:
        CloseHandle(event.u.LoadDll.hFile);
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        status = event.u.ExitProcess.dwExitCode;
        running = false;
        break;
      case EXIT_THREAD_DEBUG_EVENT:
        // Answered without an end: on with the call, once.
        if (event.dwThreadId == breakThread && (answerDue || meeting != Meeting::kAtStop)) {
          answerDue = false;
          SetThreadContext(process.hThread, &atCall);
        }
        break;
      case EXCEPTION_DEBUG_EVENT: {
        const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
        BYTE* const target = stops[next].at;
        if (record.ExceptionCode == DBG_CONTROL_C) {
          breakThread = event.dwThreadId;
          answer = DBG_EXCEPTION_NOT_HANDLED;  // on to the program's own handler
          if ((meeting == Meeting::kInExit || meeting == Meeting::kBesideExit) && heldBreak == nullptr) {
            // Held before the handler while the main thread goes on to its end.
            heldBreak = OpenThread(THREAD_SUSPEND_RESUME, FALSE, event.dwThreadId);
            SuspendThread(heldBreak);
            SetThreadContext(process.hThread, &atCall);
            stops[0] = {exitStop, 1};
            next = 0;
            arm(exitStop);
          }
        } else if (record.ExceptionCode == EXCEPTION_SINGLE_STEP && event.dwThreadId == process.dwThreadId &&
                   exchanges >= 0) {
          CONTEXT context = {};
          context.ContextFlags = CONTEXT_FULL;
          GetThreadContext(process.hThread, &context);
          if (exchanges == 2) {  // the output given up, the first text held
            exchanges = -1;
            if (!park(context, event)) return 6;
            continue;
          }
          if (IsExchangeWithMemory(process.hProcess, InstructionPointer(context))) ++exchanges;
          context.EFlags |= 0x100;
          SetThreadContext(process.hThread, &context);
        } else if (record.ExceptionCode == EXCEPTION_SINGLE_STEP && event.dwThreadId == process.dwThreadId) {
          SetBreakpoint(process.hProcess, target, 0xCC);  // past the call's first instruction
        } else if (record.ExceptionCode != EXCEPTION_BREAKPOINT) {
          answer = DBG_EXCEPTION_NOT_HANDLED;
        } else if (!armed) {  // the loader's breakpoint: now set ours
          arm(target);
          armed = true;
        } else if (record.ExceptionAddress == target) {
          SetBreakpoint(process.hProcess, target, instruction);
          CONTEXT context = {};
          context.ContextFlags = CONTEXT_FULL;
          GetThreadContext(process.hThread, &context);
          SetInstructionPointer(context, target);
          if (++calls < stops[next].call) {  // this call goes on, one instruction, and the next stops again
            context.EFlags |= 0x100;
            SetThreadContext(process.hThread, &context);
            break;
          }
          if (next + 1 < stopCount) {  // on to the next place of the list
            SetThreadContext(process.hThread, &context);
            calls = 0;
            arm(stops[++next].at);
            break;
          }
          if (meeting == Meeting::kBetweenTexts && exchanges < 0) {  // on to the call's return, then step
            SetThreadContext(process.hThread, &context);
            stops[0] = {ReturnAddress(process.hProcess, context), 1};
            calls = 0;
            exchanges = 0;
            arm(stops[0].at);
            break;
          }
          if (meeting == Meeting::kBetweenTexts) {  // returned: from here one instruction at a time
            context.EFlags |= 0x100;
            SetThreadContext(process.hThread, &context);
            break;
          }
          atCall = context;
          if (heldBreak != nullptr) {  // inside ExitProcess, the Ctrl-C's thread held before the handler
            if (meeting == Meeting::kInExit) SetInstructionPointer(context, SpinLoop(process.hProcess));
            exitParked = meeting == Meeting::kInExit;
            SetThreadContext(process.hThread, &context);
            ResumeThread(heldBreak);
            CloseHandle(heldBreak);
            break;
          }
          if (!park(context, event)) return 6;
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
  const size_t skipped = error ? 0 : filled;  // the error mode drained its filling itself
  if (output.size() >= skipped) fwrite(output.data() + skipped, 1, output.size() - skipped, findings);
  return 0;
}

// The program started and run to its entry as the driver's debuggee, then left to run on its own, with
// `breaks` break threads made in it beforehand, each spinning until the driver gives it its event,
// then on to CtrlRoutine as the console's thread runs (Fire). Wine makes a remote thread from the
// process itself, from a signal that may come while it holds a lock of the C library: one made at a
// random moment now and then deadlocks the process (in its start-up, seen), which no Windows does.
// So they are made while the main thread spins at the entry, holding nothing; and as each one is past
// its own start when its break comes, a break lands at the very moment asked, also inside the end.
struct Breaks {
  HANDLE threads[2];
  DWORD ids[2];
  DWORD* events[2];  // in the program: 0 while it spins, then its event + 1
};

// A thread's start in the program: it spins on the word its parameter points to, then calls
// CtrlRoutine with that word less one, as its own start routine would be called.
void* BreakStub(HANDLE process, DWORD** event) {
  BYTE* const routine = CtrlRoutineIn(process);
  if (routine == nullptr) return nullptr;
#ifdef _WIN64
  BYTE code[] = {0x48, 0x89, 0xCA,              // mov rdx, rcx
                 0xF3, 0x90,                    // spin: pause
                 0x8B, 0x02,                    // mov eax, [rdx]
                 0x85, 0xC0,                    // test eax, eax
                 0x74, 0xF8,                    // jz spin
                 0x8D, 0x48, 0xFF,              // lea ecx, [rax - 1]
                 0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0,  // mov rax, CtrlRoutine
                 0xFF, 0xE0};                   // jmp rax
  memcpy(code + 16, &routine, sizeof routine);
#else
  BYTE code[] = {0x8B, 0x54, 0x24, 0x04,        // mov edx, [esp + 4]
                 0xF3, 0x90,                    // spin: pause
                 0x8B, 0x02,                    // mov eax, [edx]
                 0x85, 0xC0,                    // test eax, eax
                 0x74, 0xF8,                    // jz spin
                 0x48,                          // dec eax
                 0x89, 0x44, 0x24, 0x04,        // mov [esp + 4], eax
                 0xB8, 0, 0, 0, 0,              // mov eax, CtrlRoutine
                 0xFF, 0xE0};                   // jmp eax
  memcpy(code + 18, &routine, sizeof routine);
#endif
  BYTE* const stub = static_cast<BYTE*>(VirtualAllocEx(process, nullptr, 64, MEM_COMMIT, PAGE_EXECUTE_READWRITE));
  if (stub == nullptr || !WriteProcessMemory(process, stub + 16, code, sizeof code, nullptr)) return nullptr;
  FlushInstructionCache(process, stub + 16, sizeof code);
  *event = reinterpret_cast<DWORD*>(stub);  // the committed page starts as zeros
  return stub + 16;
}

// The break the thread spins for, now; false where the program has ended.
bool Fire(HANDLE process, const Breaks& breaks, int i, DWORD event) {
  const DWORD word = event + 1;
  return WaitForSingleObject(process, 0) == WAIT_TIMEOUT &&
         WriteProcessMemory(process, breaks.events[i], &word, sizeof word, nullptr);
}

char startFailure[160];  // what the last start that failed met

bool StartFailed(const char* what) {
  snprintf(startFailure, sizeof startFailure, "%s (error %lu)", what, GetLastError());
  return false;
}

bool StartAtEntry(std::string& command, STARTUPINFOA* startup, PROCESS_INFORMATION* process, int breaks = 0,
                  Breaks* made = nullptr) {
  if (!Start(command, DEBUG_ONLY_THIS_PROCESS, startup, process)) return StartFailed("refused");
  DebugSetProcessKillOnExit(FALSE);
  const char* failure = "no entry within 20 s";
  BYTE* entry = nullptr;
  BYTE instruction = 0;
  for (DEBUG_EVENT event; WaitForDebugEvent(&event, 20000);) {
    DWORD answer = DBG_CONTINUE;
    if (event.dwProcessId != process->dwProcessId) {
      // Wine now and then still reports the end of a process the driver has left (seen): not this one.
      if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT) CloseHandle(event.u.CreateProcessInfo.hFile);
      if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT) CloseHandle(event.u.LoadDll.hFile);
    } else if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT) {
      CloseHandle(event.u.CreateProcessInfo.hFile);
      // The image in place and none of it run yet: the entry's breakpoint set at once.
      entry = reinterpret_cast<BYTE*>(event.u.CreateProcessInfo.lpStartAddress);
      if (!ReadProcessMemory(process->hProcess, entry, &instruction, 1, nullptr)) {
        failure = "the entry not read";
        break;
      }
      if (!SetBreakpoint(process->hProcess, entry, 0xCC)) {
        failure = "the entry's breakpoint not set";
        break;
      }
    } else if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT) {
      CloseHandle(event.u.LoadDll.hFile);
    } else if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
      snprintf(startFailure, sizeof startFailure, "ended with %lu before its entry", event.u.ExitProcess.dwExitCode);
      failure = nullptr;
      break;
    } else if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) {
      const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
      if (record.ExceptionCode != EXCEPTION_BREAKPOINT) {
        answer = DBG_EXCEPTION_NOT_HANDLED;
      } else if (record.ExceptionAddress == entry) {  // else the loader's own
        SetBreakpoint(process->hProcess, entry, instruction);
        CONTEXT atEntry = {};
        atEntry.ContextFlags = CONTEXT_FULL;
        GetThreadContext(process->hThread, &atEntry);
        SetInstructionPointer(atEntry, entry);
        // Spinning while the driver leaves it: no event of its own run can come meanwhile.
        CONTEXT spinning = atEntry;
        SetInstructionPointer(spinning, SpinLoop(process->hProcess));
        SetThreadContext(process->hThread, &spinning);
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
        bool ready = DebugActiveProcessStop(process->dwProcessId) != 0;
        if (!ready) StartFailed("not left to run on its own");
        for (int i = 0; i < breaks && ready; ++i) {
          void* const stub = BreakStub(process->hProcess, &made->events[i]);
          made->threads[i] = stub == nullptr ? nullptr
                                             : CreateRemoteThread(process->hProcess, nullptr, 0,
                                                                  reinterpret_cast<LPTHREAD_START_ROUTINE>(stub),
                                                                  made->events[i], 0, &made->ids[i]);
          if (made->threads[i] == nullptr) ready = StartFailed("no break thread");
        }
        // The main thread on from its entry.
        SuspendThread(process->hThread);
        SetThreadContext(process->hThread, &atEntry);
        ResumeThread(process->hThread);
        if (ready) return true;
        failure = nullptr;
        break;
      }
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, answer);
  }
  if (failure != nullptr) StartFailed(failure);
  TerminateProcess(process->hProcess, 1);
  CloseHandle(process->hThread);
  CloseHandle(process->hProcess);
  return false;
}

// What each thread of a process that stands still is doing: the module and offset of the
// instruction it is held at, each thread stopped to be read and left stopped.
std::string DescribeThreads(HANDLE process, DWORD processId) {
  HMODULE modules[256];
  DWORD bytes = 0;
  if (!K32EnumProcessModules(process, modules, sizeof modules, &bytes)) bytes = 0;
  const DWORD moduleCount = bytes / sizeof modules[0] < 256 ? bytes / sizeof modules[0] : 256;
  std::string described;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != processId) continue;
    const HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, entry.th32ThreadID);
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_CONTROL;
    char line[400];
    if (thread == nullptr || SuspendThread(thread) == static_cast<DWORD>(-1) || !GetThreadContext(thread, &context)) {
      snprintf(line, sizeof line, "  thread %lu: not readable\n", entry.th32ThreadID);
    } else {
      const auto at = reinterpret_cast<uintptr_t>(InstructionPointer(context));
      char name[64] = "?";
      uintptr_t base = 0;
      for (DWORD i = 0; i < moduleCount; ++i) {
        MODULEINFO info = {};
        K32GetModuleInformation(process, modules[i], &info, sizeof info);
        const auto start = reinterpret_cast<uintptr_t>(info.lpBaseOfDll);
        if (at >= start && at < start + info.SizeOfImage) {
          K32GetModuleBaseNameA(process, modules[i], name, sizeof name);
          base = start;
        }
      }
      if (base == 0) {
        snprintf(line, sizeof line, "  thread %lu: at 0x%llx, in no module\n", entry.th32ThreadID,
                 static_cast<unsigned long long>(at));
      } else {
        snprintf(line, sizeof line, "  thread %lu: at %s+0x%llx\n", entry.th32ThreadID, name,
                 static_cast<unsigned long long>(at - base));
      }
    }
    if (thread != nullptr) CloseHandle(thread);
    described += line;
  }
  CloseHandle(snapshot);
  return described;
}

// One run of the program into a pipe of room for all it writes, a Ctrl-C breakMs after its entry
// (none where negative) and a second one secondMs later (none where negative); false where it stood
// still for 10 s after that and was ended, its threads then described in *threads. *ranMs: from the
// entry to the end.
bool BrokenRun(std::string command, int breakMs, int secondMs, DWORD* status, std::string* output,
               std::string* threads = nullptr, ULONGLONG* ranMs = nullptr) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE reader, writer;
  if (!CreatePipe(&reader, &writer, &inherit, 65536)) return false;
  SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = WithOutput(writer);
  PROCESS_INFORMATION process;
  Breaks breaks = {};
  const bool started = StartAtEntry(command, &startup, &process, (breakMs >= 0) + (secondMs >= 0), &breaks);
  CloseHandle(writer);
  if (!started) {
    if (threads != nullptr) *threads = std::string("  none: it could not start: ") + startFailure + "\n";
    CloseHandle(reader);
    return false;
  }
  const ULONGLONG entered = GetTickCount64();
  for (int i = 0, ms = breakMs; i < 2 && ms >= 0; ms = secondMs, ++i) {
    Sleep(static_cast<DWORD>(ms));
    Fire(process.hProcess, breaks, i, CTRL_C_EVENT);
    CloseHandle(breaks.threads[i]);
  }
  const bool ended = WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0;
  if (ranMs != nullptr) *ranMs = GetTickCount64() - entered;
  if (!ended) {
    if (threads != nullptr) *threads = DescribeThreads(process.hProcess, process.dwProcessId);
    TerminateProcess(process.hProcess, 1);
  }
  *status = Finish(process);
  *output = ReadAll(reader);
  CloseHandle(reader);
  return ended;
}

// Randomly timed Ctrl-C, one or two, around the end of the run: a run takes about as long as one
// without a break, and each break comes between half and one and a half times that after the entry.
// Each run ends with the program's own status and its whole output, or with 255 and a prefix of it,
// or, for a break before the program's handler is in place, the system's end with nothing written.
int Sweep(FILE* findings, int runs, std::string command) {
  DWORD status = 0;
  std::string normal;
  ULONGLONG ran = 0;
  if (!BrokenRun(command, -1, -1, &status, &normal, nullptr, &ran)) return 7;
  const int took = static_cast<int>(ran) + 1;
  srand(static_cast<unsigned>(GetTickCount64()) ^ GetCurrentProcessId());  // wine numbers processes alike each time
  int hangs = 0, wrong = 0, whole = 0, broken = 0, early = 0;
  std::string hung;  // each hang, and what the program's threads were doing then
  for (int run = 0; run < runs; ++run) {
    const int breakMs = took / 2 + rand() % took;
    const int secondMs = run % 2 == 0 ? -1 : rand() % (took / 2 + 1);
    std::string output, threads;
    if (!BrokenRun(command, breakMs, secondMs, &status, &output, &threads)) {
      ++hangs;
      char line[160];
      snprintf(line, sizeof line, "run %d: a hang, the breaks after %d and %d ms; its threads:\n", run, breakMs,
               secondMs);
      hung += line + threads;
      continue;
    }
    const bool prefix = normal.compare(0, output.size(), output) == 0;
    if (status == 255 && prefix) {
      ++broken;
    } else if (status == 0 && output == normal) {
      ++whole;
    } else if ((status == 0 || status == 0xC000013A) && output.empty()) {
      ++early;
    } else {
      ++wrong;
      fprintf(stderr, "run %d: status %lu, %zu bytes\n", run, status, output.size());
    }
  }
  fprintf(findings, "hangs %d\nwrong %d\n%s", hangs, wrong, hung.c_str());
  fprintf(stderr, "%d runs of about %d ms: %d whole, %d ended by the break, %d before the handler\n", runs, took,
          whole, broken, early);
  return 0;
}

// Where an address of the program lies: the module and, in one the driver has loaded at the same place
// (ntdll, kernel32, kernelbase), the nearest export below it.
std::string PlaceOf(HANDLE process, ULONG_PTR address) {
  HMODULE modules[256];
  DWORD bytes = 0;
  K32EnumProcessModules(process, modules, sizeof modules, &bytes);
  for (DWORD i = 0; i < bytes / sizeof(HMODULE); ++i) {
    MODULEINFO info = {};
    K32GetModuleInformation(process, modules[i], &info, sizeof info);
    const auto base = reinterpret_cast<ULONG_PTR>(info.lpBaseOfDll);
    if (address < base || address >= base + info.SizeOfImage) continue;
    char name[64] = "";
    K32GetModuleBaseNameA(process, modules[i], name, sizeof name);
    std::string place = name;
    ULONG_PTR nearest = base;
    const auto* image = reinterpret_cast<const BYTE*>(GetModuleHandleA(name));
    if (image == reinterpret_cast<const BYTE*>(base)) {
      const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + reinterpret_cast<const IMAGE_DOS_HEADER*>(image)->e_lfanew);
      const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
      if (directory.Size != 0) {
        const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(image + directory.VirtualAddress);
        const auto* functions = reinterpret_cast<const DWORD*>(image + exports->AddressOfFunctions);
        const auto* names = reinterpret_cast<const DWORD*>(image + exports->AddressOfNames);
        const auto* ordinals = reinterpret_cast<const WORD*>(image + exports->AddressOfNameOrdinals);
        const char* best = nullptr;
        for (DWORD n = 0; n < exports->NumberOfNames; ++n) {
          const ULONG_PTR at = base + functions[ordinals[n]];
          if (at <= address && at >= nearest) {
            nearest = at;
            best = reinterpret_cast<const char*>(image + names[n]);
          }
        }
        if (best != nullptr) place += std::string("!") + best;
      }
    }
    char offset[32];
    snprintf(offset, sizeof offset, "+0x%lx", static_cast<unsigned long>(address - nearest));
    return place + offset;
  }
  char unknown[32];
  snprintf(unknown, sizeof unknown, "0x%lx (no module)", static_cast<unsigned long>(address));
  return unknown;
}

// The words near the top of a thread's stack that point into the program's own image: the calls of
// its code that the thread is inside (and perhaps some stale ones), nearest first.
std::string CallersOf(HANDLE process, const CONTEXT& context) {
#ifdef _WIN64
  const ULONG_PTR top = context.Rsp;
#else
  const ULONG_PTR top = context.Esp;
#endif
  HMODULE image = nullptr;
  DWORD bytes = 0;
  K32EnumProcessModules(process, &image, sizeof image, &bytes);  // the program's image comes first
  MODULEINFO info = {};
  K32GetModuleInformation(process, image, &info, sizeof info);
  const auto base = reinterpret_cast<ULONG_PTR>(info.lpBaseOfDll);
  ULONG_PTR words[1024] = {};
  SIZE_T read = 0;
  ReadProcessMemory(process, reinterpret_cast<const void*>(top), words, sizeof words, &read);
  std::string callers;
  for (SIZE_T i = 0; i < read / sizeof(ULONG_PTR); ++i) {
    if (words[i] < base || words[i] >= base + info.SizeOfImage) continue;
    char caller[48];
    snprintf(caller, sizeof caller, " <- image+0x%lx", static_cast<unsigned long>(words[i] - base));
    callers += caller;
  }
  return callers;
}

// What a describing thread has found so far: lines of text, published by their length, so that one
// that never finishes still leaves what it had.
struct Described {
  HANDLE process;
  DWORD processId;
  HANDLE mainThread;
  char text[8192];
  volatile LONG length;
  void Add(const std::string& line) {
    const LONG at = length;
    const LONG room = static_cast<LONG>(sizeof text) - at;
    const LONG size = static_cast<LONG>(line.size()) < room ? static_cast<LONG>(line.size()) : room;
    memcpy(text + at, line.data(), static_cast<size_t>(size));
    InterlockedExchange(&length, at + size);
  }
};

// Each thread of a program that stands still, and where it is. A thread blocked in wine with its
// signals held may never give up its context, so this runs on a thread of its own, waited for a while.
DWORD WINAPI DescribeThreads(LPVOID parameter) {
  auto* described = static_cast<Described*>(parameter);
  DWORD code = 0;
  GetExitCodeThread(described->mainThread, &code);
  char line[160];
  snprintf(line, sizeof line, "  main thread %lu: %s\n", GetThreadId(described->mainThread),
           code == STILL_ACTIVE ? "still there" : "ended");
  described->Add(line);
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != described->processId) continue;
    const HANDLE thread =
        OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
    if (thread == nullptr) continue;
    // Named first, so that a context that never comes still leaves the thread's name behind.
    snprintf(line, sizeof line, "  thread %lu: ", entry.th32ThreadID);
    described->Add(line);
    SuspendThread(thread);
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_CONTROL;
    const std::string place =
        GetThreadContext(thread, &context)
            ? "at " + PlaceOf(described->process, reinterpret_cast<ULONG_PTR>(InstructionPointer(context))) +
                  CallersOf(described->process, context)
            : "no context";
    ResumeThread(thread);
    CloseHandle(thread);
    described->Add(place + "\n");
  }
  CloseHandle(snapshot);
  return 0;
}

std::string ThreadsOf(const PROCESS_INFORMATION& process) {
  // Left behind where its thread does not finish: it may still be writing.
  auto* described = new Described{process.hProcess, process.dwProcessId, process.hThread, {}, 0};
  const HANDLE thread = CreateThread(nullptr, 0, DescribeThreads, described, 0, nullptr);
  const bool finished = thread != nullptr && WaitForSingleObject(thread, 5000) == WAIT_OBJECT_0;
  std::string text(described->text, static_cast<size_t>(InterlockedCompareExchange(&described->length, 0, -1)));
  if (!finished) return text + "  (a thread gave no context within 5 s: blocked with its signals held)\n";
  CloseHandle(thread);
  delete described;
  return text;
}

// What a console shows of the program's output: each row up to the cursor, blanks at the end cut, and
// the cursor's row up to the cursor, so that output cut anywhere reads as a prefix of the whole.
std::string ScreenText(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(screen, &info)) return "(no screen)";
  std::string text;
  std::vector<char> cells(static_cast<size_t>(info.dwSize.X));
  for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
    const DWORD width = row < info.dwCursorPosition.Y ? info.dwSize.X : info.dwCursorPosition.X;
    DWORD read = 0;
    if (width > 0) ReadConsoleOutputCharacterA(screen, cells.data(), width, COORD{0, row}, &read);
    while (read > 0 && cells[read - 1] == ' ') --read;
    text.append(cells.data(), read);
    if (row < info.dwCursorPosition.Y) text += '\n';
  }
  return text;
}

// A run's output: a fresh screen buffer of the console, as a new console window gives a program, or
// a file.
HANDLE FreshOutput(bool console) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  if (console) {
    return CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                     CONSOLE_TEXTMODE_BUFFER, nullptr);
  }
  return CreateFileA("ending.out", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     CREATE_ALWAYS, 0, nullptr);
}

std::string OutputOf(HANDLE output, bool console) {
  if (console) return ScreenText(output);
  SetFilePointer(output, 0, nullptr, FILE_BEGIN);
  return ReadAll(output);
}

struct EndingRun {
  LONGLONG started;  // where the breaks' moments count from: the entry
  bool ended;   // within the time-out
  LONGLONG endedAt;
  bool broken;  // the break's thread was started in the program
  bool gone;    // it could not be: the program had ended
  DWORD breakThread;
  DWORD status;
  std::string output;
  std::string threads;  // of a program that stood still
};

LONGLONG Ticks() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// One run: the break's thread started in the program breakTicks after its entry (none where
// negative), the end awaited for timeoutMs.
EndingRun RunEnding(std::string command, bool console, DWORD event, LONGLONG breakTicks, DWORD timeoutMs) {
  EndingRun run = {};
  const HANDLE output = FreshOutput(console);
  if (output == INVALID_HANDLE_VALUE) return run;
  STARTUPINFOA startup = WithOutput(output);
  PROCESS_INFORMATION process;
  Breaks breaks = {};
  if (!StartAtEntry(command, &startup, &process, breakTicks >= 0 ? 1 : 0, &breaks)) {
    CloseHandle(output);
    return run;
  }
  const LONGLONG start = Ticks();
  run.started = start;
  if (breakTicks >= 0) {
    // Yielding: on a loaded machine the processor goes to whatever else runs meanwhile.
    while (Ticks() - start < breakTicks) SwitchToThread();
    run.broken = Fire(process.hProcess, breaks, 0, event);
    run.gone = !run.broken;  // too late: the program had ended
    run.breakThread = breaks.ids[0];
    CloseHandle(breaks.threads[0]);
  }
  run.ended = WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0;
  run.endedAt = Ticks();
  if (!run.ended) run.threads = ThreadsOf(process);
  GetExitCodeProcess(process.hProcess, &run.status);
  run.output = OutputOf(output, console);
  if (!run.ended) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(output);
  return run;
}

// One break at a random moment of the run's last part or its end: about the moment where half the
// breaks still end the run, which the runs find as they go (a break that ends the run moves the
// moment later, one that comes too late moves it earlier), with a spread of a quarter of a whole run
// each side, the run counted from the program's entry. Every run ends within the time-out: with the program's status and its whole output, or
// with 255 and a prefix of it (nothing twice); a break before the program's handler is in place gets
// the system's end with nothing written. The first run that stands still ends the case at once, with
// what its threads were doing.
int Ending(FILE* findings, int runs, DWORD event, bool console, std::string command) {
  constexpr DWORD kTimeoutMs = 20000;  // a run takes some 10 to 50 ms; far above it on a loaded machine
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  const EndingRun normal = RunEnding(command, console, event, -1, kTimeoutMs);
  if (!normal.ended || normal.status != 0) return 7;
  LONGLONG took = 0;
  for (int i = 0; i < 5; ++i) {  // the shortest of a few undisturbed runs, to its end
    const EndingRun again = RunEnding(command, console, event, -1, kTimeoutMs);
    const LONGLONG span = again.endedAt - again.started;
    if (again.output != normal.output) return 8;
    if (took == 0 || span < took) took = span > 0 ? span : 1;
  }
  srand(static_cast<unsigned>(GetTickCount64()) ^ GetCurrentProcessId());
  LONGLONG moment = took * 3 / 4;
  const LONGLONG spread = took / 4 + 1;
  LONGLONG earliest = took * 10, latest = 0;
  int whole = 0, broken = 0, early = 0, late = 0, wrong = 0;
  const auto microseconds = [&](LONGLONG ticks) { return static_cast<long>(ticks * 1000000 / frequency.QuadPart); };
  for (int i = 0; i < runs; ++i) {
    const LONGLONG offset = static_cast<LONGLONG>((static_cast<double>(rand()) / RAND_MAX * 2 - 1) * spread);
    const LONGLONG at = moment + offset > 0 ? moment + offset : 0;
    if (at < earliest) earliest = at;
    if (at > latest) latest = at;
    const EndingRun run = RunEnding(command, console, event, at, kTimeoutMs);
    if (!run.started) {
      fprintf(findings, "run %d of %s could not start: %s\n", i, command.c_str(), startFailure);
      return 3;
    }
    if (!run.ended) {
      fprintf(findings,
              "hang in run %d of %s, the break (thread %lu) %ld us after the entry (a whole run %ld us), %zu bytes "
              "written:\n%s",
              i, command.c_str(), run.breakThread, microseconds(at), microseconds(took), run.output.size(),
              run.threads.c_str());
      fprintf(findings, "hangs 1\nwrong %d\n", wrong);
      return 0;
    }
    const bool prefix = normal.output.compare(0, run.output.size(), run.output) == 0;
    // Early breaks move the moment on, late ones back.
    if (run.status == 255 && prefix) {
      ++broken;
      moment += spread / 8;
    } else if (run.status == 0 && run.output == normal.output) {
      ++(run.broken ? whole : late);
      moment -= spread / 8;
    } else if ((run.status == 0 || run.status == 0xC000013A) && run.output.empty()) {
      ++early;
      moment += spread / 8;
    } else {
      ++wrong;
      fprintf(findings, "run %d of %s, the break %ld us after the entry: status %lu, %zu bytes, %s\n", i,
              command.c_str(), microseconds(at), run.status, run.output.size(), prefix ? "a prefix" : "not a prefix");
    }
    if (moment < spread) moment = spread;
  }
  fprintf(findings, "hangs 0\nwrong %d\n", wrong);
  fprintf(findings, "%d runs of %s, a whole run %ld us from the entry, breaks %ld to %ld us after it: %d ended by "
          "the break, %d whole with the break in them, %d whole with the break too late to start, %d before the "
          "handler\n",
          runs, command.c_str(), microseconds(took), microseconds(earliest), microseconds(latest), broken, whole, late,
          early);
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
  if (!Start(command, 0, &startup, &process)) {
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
  if (mode == "idle" || mode == "error" || mode == "first" || mode == "installed" || mode == "exit" ||
      mode == "beside-exit" || mode == "second") {
    result = Held(findings, mode, breakEvent, command);
  }
  if (mode == "sweep") result = Sweep(findings, atoi(argv[3]), command);
  if (mode == "ending") {  // RUNS,EVENT,TARGET
    const std::string how = argv[3];
    const bool console = how.find(",console") != std::string::npos;
    result = Ending(findings, atoi(argv[3]), how.find(",Break") != std::string::npos ? CTRL_BREAK_EVENT : CTRL_C_EVENT,
                    console, command);
  }
  if (mode == "draw" || mode == "file") {
    result = Draw(findings, static_cast<UINT>(atoi(argv[3])), mode == "file", command);
  }
  fclose(findings);
  return result;
}
