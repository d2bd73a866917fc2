// Where Windows ends the program name: the tail that the frame then cuts into arguments.
#include <gtest/gtest.h>

#include <string>

#include "platform/windows_command_line.h"

namespace {

TEST(WindowsProgramName, EndsAtTheFirstBlankOrTabOutsideQuotes) {
  const struct {
    const char* line;
    const char* tail;
  } rows[] = {
      {"selkomar.exe 2454857", " 2454857"},
      {"selkomar.exe\t2454857", "\t2454857"},
      {"selkomar.exe", ""},
      {"", ""},
      {"\"C:\\t\\some dir\\selkomar.exe\" 2454857", " 2454857"},
      {"\"C:\\t\\some dir\\\"selkomar.exe 2454857", " 2454857"},  // "%~dp0"selkomar.exe
      {"\"C:\\t\\some dir\"\\selkomar.exe 2454857", " 2454857"},
      {"C:\\t\\\"some dir\"\\selkomar.exe 2454857", " 2454857"},
      {"\"C:\\t\\\"\"some dir\"\\selkomar.exe /set", " /set"},    // "%~dp0some dir"\selkomar.exe
      {"\"C:\\t\\some dir\\prendiva.exe 25 1 2009", ""},          // an unclosed quote takes the rest
      {"\"a\\\" b\" c", " b\" c"},                                 // no backslash escape in the name
      {"selkomar.exe\"x y\" 1", " 1"},
      {"selkomar.exe  \"2454857\"", "  \"2454857\""},               // the tail stays as typed
  };
  for (const auto& row : rows) {
    const std::string line = row.line;
    EXPECT_EQ(line.substr(platform::ProgramNameEnd(row.line)), row.tail) << row.line;
  }
}

}  // namespace
