// The table of command lines with exact expected bytes, read from tests/cases.txt.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace cases {

struct Piece {
  std::string bytes;
  bool lineEnd;
};

struct Case {
  int line;  // where the case starts in the file
  std::string program;
  std::vector<std::string> arguments;
  std::vector<Piece> expected;
  int status;
  std::string Name() const;
};

// The cases that run on PLATFORM (posix, dos or windows), with its own texts filled in.
std::vector<Case> Load(const std::string& path, const std::string& platform);
// Where the table says the help of PLATFORM places the worked examples.
std::string ExamplesPlace(const std::string& path, const std::string& platform);

// The bytes a case writes on a platform with these choices.
std::string Render(const Case& testCase, platform::LineEnd lineEnd, platform::Drawing drawing);

}  // namespace cases

namespace cases {
// Names a case by its place in the table instead of dumping its bytes.
void PrintTo(const Case& testCase, std::ostream* out);
}  // namespace cases
