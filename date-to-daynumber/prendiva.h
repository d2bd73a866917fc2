// The date-to-day-number program: day, month and year in, the day number out.
#pragma once

#include <stddef.h>

#include "base/text.h"

namespace prendiva {
[[noreturn]] void Run();
// One line of a --file: "DD MM YYYY" to its day number (a LineConverter).
Text ConvertLine(Text line, char* answer, size_t* size);
}
