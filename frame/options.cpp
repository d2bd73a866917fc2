// The option scan: runs before anything is written and ends the run on an unknown option.
#include "frame/frame.h"

namespace {

constexpr size_t kLongestOption = 4;

struct OptionEntry {
  Text option;
  bool Options::*flag;
};

constexpr OptionEntry kOptionTable[] = {
    {Literal("/set"), &Options::setMode},
    {Literal("/?"), &Options::helpWanted},
    {Literal("/h"), &Options::helpWanted},
};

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
  Options options = {false, false};
  ArgumentWalk walk;
  Text argument;
  while (walk.Next(&argument)) {
    if (argument.bytes[0] != '/') continue;
    // No entry is longer than four bytes, so a longer argument matches none.
    const OptionEntry* match = nullptr;
    if (argument.size <= kLongestOption) {
      char lowered[kLongestOption];
      LowerCaseAscii(argument, lowered);
      for (const OptionEntry& entry : kOptionTable) {
        if (SameText(Text{lowered, argument.size}, entry.option)) match = &entry;
      }
    }
    if (match == nullptr) InvalidOptionExit(argument, showUsage);
    options.*(match->flag) = true;
  }
  return options;
}
