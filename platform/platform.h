// The services that differ per platform, as the frame calls them; the build links exactly one
// implementation of them. What the platform calls back is the frame's, in frame/entry.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "base/local_date.h"
#include "base/text.h"

namespace platform {

// The command line as the platform hands it over, in pieces that the frame splits into
// arguments: the POSIX argv elements after the program name, or one DOS/Windows tail.
size_t CommandLinePieceCount();
Text CommandLinePiece(size_t index);

// Today's local date.
LocalDate Today();

enum class LineEnd : uint8_t { kLf, kCrLf };
enum class Drawing : uint8_t { kCodePage437, kUtf8 };
LineEnd OutputLineEnd();
Drawing OutputDrawing();

// Standard output is a file or pipe rather than a terminal or console: the frame holds it back.
bool OutputHeldBack();

// Where the worked examples, EXAMPLES.TXT, are found here: the archive or the installed folder.
Text ExamplesPlace();
// The platform's own --help and --version are read beside the slash options: POSIX only.
bool LongOptions();

// The error number of a full disk, or of any write that took fewer bytes than offered, on every
// platform.
constexpr uint16_t kDiskFull = 101;

// One write of standard output, never of 0 bytes: 0 or the platform's error number (kDiskFull for
// a full disk), and in *written how many bytes the output took; fewer than count only where the
// output takes no more.
uint16_t WriteStandardOutput(const char* bytes, size_t count, size_t* written);

// A code address as segment:offset relative to the program's image, for the run-time error line:
// the same place in every run of one build, wherever the system loaded it.
uint32_t CodeLocation(const void* address);

// Ends the process at once; held-back output is the frame's business.
[[noreturn]] void EndProcess(uint16_t status);

// Ends the process as a break ends a program here, from whichever thread the break runs on: status
// 255, which batch files test with IF ERRORLEVEL, or on POSIX death by SIGINT, which tells the
// calling shell to stop its loop or script too. The frame calls it, and EndProcess, on one thread
// only in each run, never on two.
[[noreturn]] void EndOnBreak();

// Waits for the end that another thread has begun: a break beside the program that holds the output
// or ends the run, or, on a break's own thread, the program's end or a second break's. Where the
// break interrupts the program instead, it never lets the program run on, so nothing waits here.
[[noreturn]] void AwaitEnd();

}  // namespace platform
