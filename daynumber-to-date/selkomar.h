// The day-number-to-date program: a day number in, its calendar date out.
#pragma once

namespace selkomar {
[[noreturn]] void Run();
}
