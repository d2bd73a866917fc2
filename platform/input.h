// What the --file mode needs beside the command line: an input to read and standard error. Only the
// platforms that read long options (POSIX) give these; DOS and Windows keep their command line, and
// their builds never ask.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "base/text.h"

namespace platform {

// Opens the file named for reading, as the input in place of standard input: 0 or the error number.
uint16_t OpenInput(Text name);

// One read of the input into the caller's buffer: 0 with the bytes taken in *got (0 at its end), or
// the error number.
uint16_t ReadInput(char* into, size_t room, size_t* got);

// All of the bytes to standard error, as far as it takes them: a message that cannot be shown has
// nowhere else to go.
void WriteStandardError(const char* bytes, size_t count);

// What an error number of OpenInput or ReadInput means, in words for a message.
Text ErrorText(uint16_t error);

}  // namespace platform
