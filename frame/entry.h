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

// The same in two steps, for a platform whose break comes on a thread beside the program's (a Windows
// control event), where the program's thread may be anywhere, in the midst of a system call too:
// NoteBreak there, which never blocks. A first break is handed to the program's thread, which ends
// the run itself at its next write or as it ends (what is held goes first); a second one ends the
// run at once. Where the program has not ended the run a while later (a write that blocks),
// TakeBreakOver does what a break interrupting the program does, from the break's thread; and where
// the break has taken the output, PassOnHeldAndEnd on any thread: what is held goes before the run
// ends as a break ends it here.
enum class BreakNoted {
  kHandedOver,      // the program ends the run; TakeBreakOver's where it has not in time
  kForTheProgram,   // the program holds the output and honours the break as it gives it up or ends
  kOutputTaken,     // PassOnHeldAndEnd's to do
  kChangesNothing,  // an end is under way, the program's own or another break's, on another thread
};
BreakNoted NoteBreak();
BreakNoted TakeBreakOver();
[[noreturn]] void PassOnHeldAndEnd();
