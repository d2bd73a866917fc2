// Where the program name ends in a Windows command line, by the rule Windows itself uses.
#pragma once

#include <stddef.h>

namespace platform {

// Quotes toggle and are no part of any escape; the name ends at the first blank or tab outside
// quotes, so "C:\some dir"\prendiva.exe and C:\t\"some dir"\prendiva.exe are names whole.
constexpr size_t ProgramNameEnd(const char* line) {
  bool quoted = false;
  size_t i = 0;
  for (; line[i] != '\0'; ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && (line[i] == ' ' || line[i] == '\t')) {
      break;
    }
  }
  return i;
}

}  // namespace platform
