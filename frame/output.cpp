// Every byte of both programs leaves through here; a failed write ends the run with its error number.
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
void PutDigits(char* at, uint32_t value, uint32_t base, int count) {
  while (count-- > 0) {
    at[count] = "0123456789ABCDEF"[value % base];
    value /= base;
  }
}

// "Runtime error NNN at XXXX:XXXX." and the end; no further text of the program follows.
[[noreturn]] void RuntimeErrorExit(uint16_t error, const void* where) {
  platform::PassOnHeldOutput();
  const uint32_t location = platform::CodeLocation(where);
  const uint16_t shown = error < 999 ? error : 999;
  char line[] = "Runtime error NNN at XXXX:XXXX.";
  PutDigits(line + 14, shown, 10, 3);
  PutDigits(line + 21, location >> 16, 16, 4);
  PutDigits(line + 26, location & 0xFFFF, 16, 4);
  // A failure here has nowhere left to be reported.
  platform::WriteOutput(line, sizeof line - 1);
  const Text lineEnd = LineEndText();
  platform::WriteOutput(lineEnd.bytes, lineEnd.size);
  platform::PassOnHeldOutput();
  platform::EndProcess(error);
}

// Kept out of line so that the run-time error line can name the place that wrote.
__attribute__((noinline)) void CheckedWrite(const char* bytes, size_t count) {
  const uint16_t error = platform::WriteOutput(bytes, count);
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
  const uint16_t error = platform::PassOnHeldOutput();
  if (error != 0) RuntimeErrorExit(error, __builtin_return_address(0));
  platform::EndProcess(status);
}
