// The table of --file runs with the exact bytes of standard output and standard error and the status:
// run in-process on the fake platform and on the real binaries.
#pragma once

#include <string>
#include <vector>

namespace file_cases {

enum class Input {
  kFile,           // the input is the named file
  kStandardInput,  // the input arrives on standard input
  kMissing,        // the named file does not exist
  kFolder,         // the named file is a folder
};

struct Case {
  std::string what;
  std::string program;
  std::vector<std::string> arguments;  // {file} stands for the input's name
  Input input;
  std::string bytes;   // the input's bytes
  std::string output;  // standard output, LF line ends
  std::string errors;  // standard error; {file} stands for the input's name
  int status;
};

const std::vector<Case>& Table();

// The programs as their POSIX entries run them: --file, else the command line.
void PrendivaEntry();
void SelkomarEntry();

// text with every {file} replaced by name.
std::string WithName(std::string text, const std::string& name);

}  // namespace file_cases
