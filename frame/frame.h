// The command-line frame both programs share: arguments, options, numbers, output, the end.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "base/local_date.h"
#include "base/text.h"

// Walks the arguments, first to last: maximal runs of bytes 33 to 255 in the command line.
class ArgumentWalk {
 public:
  bool Next(Text* argument);

 private:
  size_t pieceIndex_ = 0;
  size_t offset_ = 0;
  Text piece_ = {nullptr, 0};
  bool pieceLoaded_ = false;
};

bool HasArguments();
// Today's local date, as the platform reads it.
LocalDate TodaysDate();
// The next argument that does not begin with a slash, i.e. is no option.
bool NextPositional(ArgumentWalk* walk, Text* argument);

struct Options {
  bool setMode;
  bool helpWanted;     // /?, /h, --help
  bool versionWanted;  // --version, where the platform reads its long options, before any help: it wins
};
using ShowUsageFunction = void (*)();
// Returns only when every argument that begins with a slash is an accepted option.
Options ScanOptions(ShowUsageFunction showUsage);

struct ParsedNumber {
  int32_t value;           // 0 on error
  uint16_t errorPosition;  // 0 when the whole text was accepted, else 1-based, saturating
};
ParsedNumber ParseNumber(Text text);

char LowerCaseAscii(char c);
// Writes text.size bytes to destination.
void LowerCaseAscii(Text text, char* destination);

// Decimal digits of a number, as the output writes integers.
struct NumberText {
  char bytes[11];
  uint8_t start;  // the digits fill bytes[start, 11)
  Text text() const { return Text{bytes + start, sizeof bytes - start}; }
};
NumberText DecimalText(int32_t value);

void ShowBanner(Text programName, Text version, Text releaseDate);
Text ContactLine();
// Banner, contact line, blank, usage lines, blank: how both help screens open.
void ShowHelpHead(Text programName, ShowUsageFunction showUsage);
// Where the worked examples are, as the platform names it, after the help's lines on what the long
// options add (--file): the programs' entries set those where the platform reads long options;
// elsewhere there are none, and the help is as ever.
void WriteExamplesLine();
void SetLongOptionHelp(Text lines);
// What --version writes: the program's name, the package and the version, the copyright and the
// licence.
void ShowVersion(Text programName);
void Beep();

void WriteText(Text text);
void WriteLine(Text text);
void WriteLine();
void WriteNumber(int32_t value);
// Below 10 the value gets a "0" in front.
void WritePadded(int32_t value);
// Lines each closed by "\n", which goes out as the platform's line end.
void WriteLines(Text lines);
// Usage lines: also the code page 437 box bytes 0xC4, 0xD9, 0xB3 go out as the platform draws them.
void WriteDrawingLines(Text lines);
[[noreturn]] void EndProgram(uint16_t status);
// The output as a new process finds it; for runs of the programs inside one test process.
void StartOutput();
