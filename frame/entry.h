// What the platform calls back: the program's run, and the frame's answer to the console's break.
// The one frame header a platform file includes; the frame's services to the programs are frame.h's.
#pragma once

// The program's own run, defined once by each program.
[[noreturn]] void ProgramEntry();

// The frame's answer to the break, for the platform to call however the break arrives: as an
// interruption of the program (a signal, INT 23h) or on a thread of its own beside it (a Windows
// control event). Returns when the run cannot end at once: the program holds the output and honours
// the break when it gives it up, or the program's own end (its run-time error exit included) or
// another break's is under way, and the break changes nothing.
void OnBreakRequest();

// The same in two steps, for a platform whose break must not block the thread it arrives on (a
// Windows control handler holds up the next event): NoteBreak there, which never blocks and may end
// the run at once, then, where the break has taken the output, PassOnHeldAndEnd on any thread: what
// is held goes before the run ends as a break ends it here.
enum class BreakNoted {
  kForTheProgram,   // the program holds the output and honours the break as it gives it up or ends
  kOutputTaken,     // PassOnHeldAndEnd's to do
  kChangesNothing,  // an end is under way, the program's own or another break's, on another thread
};
BreakNoted NoteBreak();
[[noreturn]] void PassOnHeldAndEnd();
