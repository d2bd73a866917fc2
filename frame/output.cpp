// Every byte of both programs leaves through here: at once or held back; a failed write ends the
// run with its error number, a break as the platform ends one once what is held has gone.
#include "frame/entry.h"
#include "frame/frame.h"
#include "platform/platform.h"

namespace {

constexpr unsigned char kHorizontal = 0xC4;  // code page 437: ─
constexpr unsigned char kCorner = 0xD9;      // code page 437: ┘
constexpr unsigned char kVertical = 0xB3;    // code page 437: │

Text Utf8Drawing(unsigned char cp437) {
  switch (cp437) {
    case kHorizontal: return Literal("\xE2\x94\x80");  // U+2500
    case kCorner: return Literal("\xE2\x94\x98");      // U+2518
    default: return Literal("\xE2\x94\x82");           // U+2502
  }
}

bool IsDrawing(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte == kHorizontal || byte == kCorner || byte == kVertical;
}

Text LineEndText() {
  return platform::OutputLineEnd() == platform::LineEnd::kCrLf ? Literal("\r\n") : Literal("\n");
}

// The last count digits of value in base, into at[0, count).
[[gnu::noinline]] void PutDigits(char* at, uint32_t value, uint32_t base, int count) {
  while (count-- > 0) {
    at[count] = "0123456789ABCDEF"[value % base];
    value /= base;
  }
}


// The break comes as an interruption (a signal, INT 23h) or on a thread beside the program's (a
// Windows control handler). Either way, the held bytes belong to whoever sets `outputTaken`: the
// program for each write, or a break that finds the output free, which passes them on and ends the
// run. A break that finds the output taken leaves `breakRequested` for the program, which honours it
// as it gives the output up.
//
// And exactly one thread ends the run: whoever sets `ending` first, the program as it begins its own
// end (its last write done, its status chosen) or a break that ends the run. The other never ends
// it: a break then changes nothing, and the program waits for the break's end. Windows documents no
// order between ExitProcess on one thread and TerminateProcess on another, nor that either is safe
// beside the other (wine's TerminateProcess waits for ever for a lock that the exiting thread holds),
// so no thread ever asks for an end while another one is under way.
//
// The flags are exchanged and loaded whole, 32 bits wide, which every processor does in place with
// no library behind it (a compare-and-exchange would need one on the 386 the DOS programs run on).
using Flag = uint32_t;
Flag breakRequested;
Flag outputTaken;  // someone owns the held bytes: the program changing them, or a break passing them on
Flag ending;       // the run's end is someone's: the program's own, its error exit's or a break's

char held[4096];
size_t heldEnd;  // [0, heldEnd) is held and not yet passed on

[[gnu::always_inline]] inline Flag Exchange(Flag* flag, Flag value) { return __atomic_exchange_n(flag, value, __ATOMIC_SEQ_CST); }
[[gnu::always_inline]] inline bool IsSet(const Flag* flag) { return __atomic_load_n(flag, __ATOMIC_SEQ_CST) != 0; }

// One write of bytes: 0, or the error number of a failed or short write.
uint16_t Write(const char* bytes, size_t count, size_t* written) {
  const uint16_t error = platform::WriteStandardOutput(bytes, count, written);
  if (error != 0) return error;
  return *written < count ? platform::kDiskFull : 0;  // the output took fewer bytes: a full disk
}

// What could not go is dropped, so that nothing comes twice or after the error line.
uint16_t PassOnHeld() {
  if (heldEnd == 0) return 0;
  size_t written;
  const uint16_t error = Write(held, heldEnd, &written);
  heldEnd = 0;
  return error;
}

// A break beside the program may hold the output; it is ending the run, so the program waits for that.
// Once the output is the program's, a break noted before is honoured: one handed to the program, or
// one noted while the program held the output, ends the run before the program writes any more.
void TakeOutput() {
  if (Exchange(&outputTaken, 1) != 0) platform::AwaitEnd();
  if (IsSet(&breakRequested)) PassOnHeldAndEnd();
}

// The end is this thread's, or it waits for the thread whose end is under way.
void TakeEnd() {
  if (Exchange(&ending, 1) != 0) platform::AwaitEnd();
}

// A break's end, unless a second break has taken it meanwhile.
[[noreturn]] void EndOnBreakOnce() {
  TakeEnd();
  platform::EndOnBreak();
}

// The program's own end begins, its output held: a break that came before is honoured now, by the
// program's thread; from here on a break changes nothing.
void BeginOwnEnd() {
  TakeEnd();
  if (IsSet(&breakRequested)) platform::EndOnBreak();
}

// A break that came while the output was taken is honoured here, by whichever of the program and a
// break beside it takes the output again first. Given up first, then tested: a break in between
// finds the output free and takes it itself.
void GiveUpOutput() {
  Exchange(&outputTaken, 0);
  if (IsSet(&breakRequested)) TakeOutput();
}

// Writes at once, or holds back; a text that does not fit passes on what is held first, and one
// longer than the whole buffer then goes at once.
uint16_t Emit(const char* bytes, size_t count) {
  if (platform::OutputHeldBack()) {
    if (count > sizeof held - heldEnd) {
      const uint16_t error = PassOnHeld();
      if (error != 0) return error;
    }
    if (count <= sizeof held) {
      __builtin_memcpy(held + heldEnd, bytes, count);
      heldEnd += count;
      return 0;
    }
  }
  size_t written;
  return Write(bytes, count, &written);
}

// Where a run of mark stands in text, and how long it is.
struct MarkedField {
  size_t at;
  int count;
};
constexpr MarkedField FieldOf(const char* text, char mark) {
  size_t at = 0;
  while (text[at] != mark) ++at;
  int count = 0;
  while (text[at + static_cast<size_t>(count)] == mark) ++count;
  return MarkedField{at, count};
}

// The error number, then the code's segment and offset, each replaced by its digits.
constexpr char kErrorLine[] = "Runtime error NNN at SSSS:OOOO.";
constexpr MarkedField kErrorNumber = FieldOf(kErrorLine, 'N');
constexpr MarkedField kSegment = FieldOf(kErrorLine, 'S');
constexpr MarkedField kOffset = FieldOf(kErrorLine, 'O');
constexpr size_t kLineEndAt = sizeof kErrorLine - 1;

// "Runtime error NNN at XXXX:XXXX." and the end; no further text of the program follows.
[[noreturn]] void RuntimeErrorExit(uint16_t error, const void* where) {
  // The output held to the end, then the end taken (a break noted before ends the run there): no break
  // from here on changes the line or the status.
  TakeOutput();
  BeginOwnEnd();
  const uint32_t location = platform::CodeLocation(where);
  const uint16_t shown = error < 999 ? error : 999;
  char line[kLineEndAt + 2];  // and "\r\n" at most
  __builtin_memcpy(line, kErrorLine, kLineEndAt);
  PutDigits(line + kErrorNumber.at, shown, 10, kErrorNumber.count);
  PutDigits(line + kSegment.at, location >> 16, 16, kSegment.count);
  PutDigits(line + kOffset.at, location & 0xFFFF, 16, kOffset.count);
  const Text lineEnd = LineEndText();
  __builtin_memcpy(line + kLineEndAt, lineEnd.bytes, lineEnd.size);
  // Nothing is held: the failed write dropped it. A failure of this line has nowhere to be reported.
  size_t written;
  Write(line, kLineEndAt + lineEnd.size, &written);
  platform::EndProcess(error);
}

// Kept out of line so that the run-time error line can name the place that wrote.
__attribute__((noinline)) void CheckedWrite(const char* bytes, size_t count) {
  if (count == 0) return;  // a 0-byte DOS write would cut a file at its pointer
  TakeOutput();
  const uint16_t error = Emit(bytes, count);
  GiveUpOutput();
  if (error != 0) RuntimeErrorExit(error, __builtin_return_address(0));
}

// Each "\n" becomes the platform's line end; with drawing, box bytes become the platform's too.
void WriteLinesOf(Text lines, bool drawing) {
  const bool utf8 = drawing && platform::OutputDrawing() == platform::Drawing::kUtf8;
  // Where the line end is "\n" itself and no box byte needs another form, the lines go out as they are.
  if (!utf8 && LineEndText().size == 1) {
    WriteText(lines);
    return;
  }
  size_t start = 0;
  for (size_t i = 0; i < lines.size; ++i) {
    const char c = lines.bytes[i];
    if (c != '\n' && !(utf8 && IsDrawing(c))) continue;
    WriteText(Text{lines.bytes + start, i - start});
    WriteText(c == '\n' ? LineEndText() : Utf8Drawing(static_cast<unsigned char>(c)));
    start = i + 1;
  }
  WriteText(Text{lines.bytes + start, lines.size - start});
}

}  // namespace

NumberText DecimalText(int32_t value) {
  NumberText number;
  // Work on the magnitude as unsigned so that -2147483648 has one.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  uint8_t start = sizeof number.bytes;
  do {
    number.bytes[--start] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) number.bytes[--start] = '-';
  number.start = start;
  return number;
}

void WriteText(Text text) { CheckedWrite(text.bytes, text.size); }

void WriteLine(Text text) {
  WriteText(text);
  WriteText(LineEndText());
}

void WriteLine() { WriteText(LineEndText()); }

void WriteNumber(int32_t value) { WriteText(DecimalText(value).text()); }

void WritePadded(int32_t value) {
  if (value >= 0 && value < 10) WriteText(Literal("0"));
  WriteNumber(value);
}

void WriteLines(Text lines) { WriteLinesOf(lines, false); }

void WriteDrawingLines(Text lines) { WriteLinesOf(lines, true); }

void Beep() { WriteText(Literal("\a")); }

void EndProgram(uint16_t status) {
  // Held-back output that cannot be passed on is a failed write like any other.
  TakeOutput();
  const uint16_t error = PassOnHeld();
  if (error != 0) {
    GiveUpOutput();
    RuntimeErrorExit(error, __builtin_return_address(0));
  }
  BeginOwnEnd();
  platform::EndProcess(status);
}

void StartOutput() {
  breakRequested = 0;
  outputTaken = 0;
  ending = 0;
  heldEnd = 0;
}

namespace {

// What a break does once it acts: with nothing held back nothing can be lost, so even a write in
// flight need not be waited for, and a second break ends the run at once (the user will not wait for
// the first one's end, even where it is blocked); else the program, where it holds the output,
// honours the break as it gives it up or as it ends, or the break takes the output and passes on
// what is held.
BreakNoted Act(bool second) {
  if (second || !platform::OutputHeldBack()) {
    if (Exchange(&ending, 1) == 0) platform::EndOnBreak();
    return BreakNoted::kChangesNothing;
  }
  if (Exchange(&outputTaken, 1) != 0) return BreakNoted::kForTheProgram;
  return BreakNoted::kOutputTaken;
}

}  // namespace

BreakNoted NoteBreak() {
  if (Exchange(&breakRequested, 1) == 0) return BreakNoted::kHandedOver;
  return Act(true);
}

BreakNoted TakeBreakOver() {
  // The program's own end, or its break's, is under way: it ends the run.
  if (IsSet(&ending)) return BreakNoted::kChangesNothing;
  const BreakNoted noted = Act(false);
  // Nothing held to pass on: no thread of its own for it.
  if (noted == BreakNoted::kOutputTaken && heldEnd == 0) EndOnBreakOnce();
  return noted;
}

// By whoever holds the output: what is held goes once; a failure here has nowhere left to be reported.
void PassOnHeldAndEnd() {
  PassOnHeld();
  EndOnBreakOnce();
}

void OnBreakRequest() {
  if (Act(Exchange(&breakRequested, 1) != 0) == BreakNoted::kOutputTaken) PassOnHeldAndEnd();
}
