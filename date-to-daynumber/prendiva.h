// The date-to-day-number program: day, month and year in, the day number out.
#pragma once

namespace prendiva {
[[noreturn]] void Run();
}
