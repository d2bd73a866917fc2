// Runs a program on a real console under wine, where a break or a code page can reach it.
//   console_driver break FINDINGS full|free PROGRAM ARGS...   a Ctrl-C once the program is blocked
//                                                             on a full pipe, or at once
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

DWORD Finish(PROCESS_INFORMATION& process) {
  WaitForSingleObject(process.hProcess, 20000);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

int Break(FILE* findings, bool full, std::string command) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE reader, writer;
  if (!CreatePipe(&reader, &writer, &inherit, 4096)) return 2;
  SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
  DWORD filled = 0;
  if (full) {
    DWORD mode = PIPE_NOWAIT;
    SetNamedPipeHandleState(writer, &mode, nullptr, nullptr);
    char filler[256];
    memset(filler, 'f', sizeof filler);
    for (DWORD n; WriteFile(writer, filler, 1, &n, nullptr) && n == 1;) filled += n;
    mode = PIPE_WAIT;
    SetNamedPipeHandleState(writer, &mode, nullptr, nullptr);
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writer;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    return 3;
  }
  CloseHandle(writer);
  bool blocked = !full;
  // PeekNamedPipe counts the bytes of a write that waits for room, too.
  for (int waited = 0; full && waited < 2000 && !blocked; ++waited) {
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

int Draw(FILE* findings, UINT codePage, std::string command) {
  if (!SetConsoleOutputCP(codePage)) return 4;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr);
  if (screen == INVALID_HANDLE_VALUE) return 5;
  CONSOLE_SCREEN_BUFFER_INFO before;
  GetConsoleScreenBufferInfo(screen, &before);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = screen;
  startup.hStdError = screen;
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
  if (strcmp(argv[1], "break") == 0) result = Break(findings, strcmp(argv[3], "full") == 0, command);
  if (strcmp(argv[1], "draw") == 0) result = Draw(findings, static_cast<UINT>(atoi(argv[3])), command);
  fclose(findings);
  return result;
}
