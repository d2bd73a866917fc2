// The option scan: runs before anything is written and ends the run on an unknown option.
#include "frame/frame.h"
#include "platform/platform.h"

namespace {

constexpr size_t kLongestOption = 4;

// The first entry sets setMode, the others helpWanted.
constexpr Text kOptionTable[] = {Literal("/set"), Literal("/?"), Literal("/h")};
constexpr size_t kOptionCount = sizeof kOptionTable / sizeof kOptionTable[0];

// Where the platform has them: exactly so, in this letter case; any other argument that begins with
// "-" stays positional.
constexpr Text kLongHelp = Literal("--help");
constexpr Text kLongVersion = Literal("--version");

[[noreturn]] void InvalidOptionExit(Text argument, ShowUsageFunction showUsage) {
  WriteLine();
  showUsage();
  WriteLine();
  WriteText(Literal("Invalid parameter "));
  WriteLine(argument);
  Beep();
  EndProgram(0);
}

}  // namespace

char LowerCaseAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

void LowerCaseAscii(Text text, char* destination) {
  for (size_t i = 0; i < text.size; ++i) destination[i] = LowerCaseAscii(text.bytes[i]);
}

Options ScanOptions(ShowUsageFunction showUsage) {
  Options options = {false, false, false};
  ArgumentWalk walk;
  Text argument;
  while (walk.Next(&argument)) {
    if (argument.bytes[0] != '/') {
      // The first of the help and the version wins, as in GNU programs: the version only before
      // any help, and the programs answer it before the help.
      if (platform::LongOptions()) {
        if (SameText(argument, kLongHelp)) options.helpWanted = true;
        if (SameText(argument, kLongVersion) && !options.helpWanted) options.versionWanted = true;
      }
      continue;
    }
    // No entry is longer than four bytes, so a longer argument matches none.
    size_t match = kOptionCount;
    if (argument.size <= kLongestOption) {
      char lowered[kLongestOption];
      LowerCaseAscii(argument, lowered);
      for (size_t i = 0; i < kOptionCount; ++i) {
        if (SameText(Text{lowered, argument.size}, kOptionTable[i])) match = i;
      }
    }
    if (match == kOptionCount) InvalidOptionExit(argument, showUsage);
    if (match == 0) {
      options.setMode = true;
    } else {
      options.helpWanted = true;
    }
  }
  return options;
}
