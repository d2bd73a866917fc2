// The day-number-to-date program: a day number in, its calendar date out.
#pragma once

#include <stddef.h>

#include "base/text.h"

namespace selkomar {
[[noreturn]] void Run();
// One line of a --file: a day number to its date as YYYYMMDD (a LineConverter).
Text ConvertLine(Text line, char* answer, size_t* size);
}
