// The day-number-to-date program: a day number in, its calendar date out.
#pragma once

#include "frame/file_mode.h"

namespace selkomar {
[[noreturn]] void Run();
// The --file mode, where the platform reads long options: a day number to its date as YYYYMMDD, a
// line each.
FileProgram FileMode();
}
