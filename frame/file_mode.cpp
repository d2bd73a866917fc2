// The --file mode's run: the option read from the command line's pieces as they came (a file name
// may hold blanks), the lines converted one by one, messages on standard error in the form POSIX
// tools use ("prendiva: line 7: 2009-01-25: not a date as DD MM YYYY").
#include "frame/file_mode.h"

#include "frame/frame.h"
#include "frame/line_reader.h"
#include "platform/input.h"
#include "platform/platform.h"

namespace {

constexpr Text kOption = Literal("--file");
constexpr Text kStandardInput = Literal("-");
constexpr uint16_t kWrongLines = 1;
constexpr uint16_t kTrouble = 2;  // a usage mistake or a failed read

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 32; }

bool StartsWith(Text text, Text start) { return text.size >= start.size && SameText(Text{text.bytes, start.size}, start); }

// The first argument in a piece, as the command line cuts it: empty where the piece is blank.
Text FirstArgument(Text piece) {
  size_t start = 0;
  while (start < piece.size && IsSeparator(piece.bytes[start])) ++start;
  size_t end = start;
  while (end < piece.size && !IsSeparator(piece.bytes[end])) ++end;
  return Text{piece.bytes + start, end - start};
}

struct FileRequest {
  bool asked;
  Text name;   // empty where none was given
  Text other;  // the first other argument, empty where there is none
};

// Every run starts here, so a piece that is no --file costs a look at its first bytes, and the other
// argument is cut out only where --file was asked for.
FileRequest ScanForFile() {
  FileRequest request = {false, {nullptr, 0}, {nullptr, 0}};
  const size_t count = platform::CommandLinePieceCount();
  size_t optionAt = count;  // the pieces of the option and of the name, count for none
  size_t nameAt = count;
  for (size_t i = 0; i < count && !request.asked; ++i) {
    const Text piece = platform::CommandLinePiece(i);
    if (!StartsWith(piece, kOption)) continue;
    if (piece.size == kOption.size) {
      request.asked = true;
      optionAt = i;
      nameAt = i + 1;
      if (nameAt < count) request.name = platform::CommandLinePiece(nameAt);
    } else if (piece.bytes[kOption.size] == '=') {
      request.asked = true;
      optionAt = nameAt = i;
      request.name = Text{piece.bytes + kOption.size + 1, piece.size - kOption.size - 1};
    }
  }
  for (size_t i = 0; request.asked && i < count && request.other.size == 0; ++i) {
    if (i != optionAt && i != nameAt) request.other = FirstArgument(platform::CommandLinePiece(i));
  }
  return request;
}

// One message line for standard error, built whole so that it goes in one write.
class Message {
 public:
  explicit Message(Text program) { Add(program).Add(Literal(": ")); }
  Message& Add(Text text) {
    for (size_t i = 0; i < text.size && size_ < kRoom; ++i) bytes_[size_++] = text.bytes[i];
    return *this;
  }
  // A line of the input as it is, but for control bytes, which become "?" so that no terminal acts on them.
  Message& AddShown(Text text) {
    for (size_t i = 0; i < text.size && size_ < kRoom; ++i) {
      const auto byte = static_cast<unsigned char>(text.bytes[i]);
      bytes_[size_++] = (byte < 32 && byte != '\t') || byte == 127 ? '?' : static_cast<char>(byte);
    }
    return *this;
  }
  Message& AddNumber(uint64_t value) {
    char digits[20];
    size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0 && size_ < kRoom) bytes_[size_++] = digits[--count];
    return *this;
  }
  // A message cut short (a file name or an argument of any length) still ends its line.
  void Send(Text lineEnd) {
    for (size_t i = 0; i < lineEnd.size; ++i) bytes_[size_++] = lineEnd.bytes[i];
    platform::WriteStandardError(bytes_, size_);
  }

 private:
  static constexpr size_t kRoom = 510;  // the longest: the name, a line of 255 bytes, the reason
  char bytes_[kRoom + 2];
  size_t size_ = 0;
};

Text LineEnd() { return platform::OutputLineEnd() == platform::LineEnd::kCrLf ? Literal("\r\n") : Literal("\n"); }

[[noreturn]] void UsageMistake(const FileProgram& program, Text what, Text argument) {
  const Text lineEnd = LineEnd();
  Message(program.name).Add(what).AddShown(argument).Send(lineEnd);
  Message(Literal("Usage")).Add(program.name).Add(Literal(" --file=FILE   (FILE - is standard input)")).Send(lineEnd);
  EndProgram(kTrouble);
}

// "prendiva: dates.txt: No such file or directory", after what was converted so far.
[[noreturn]] void FailedRead(const FileProgram& program, Text source, uint16_t error, Text lineEnd) {
  Message(program.name).AddShown(source).Add(Literal(": ")).Add(platform::ErrorText(error)).Send(lineEnd);
  EndProgram(kTrouble);
}

void WrongLine(const FileProgram& program, uint64_t number, Text line, Text why, Text lineEnd) {
  Message message(program.name);
  message.Add(Literal("line ")).AddNumber(number).Add(Literal(": "));
  if (line.size > 0) message.AddShown(line).Add(Literal(": "));
  message.Add(why).Send(lineEnd);
}

// Answers gathered into one text of whole lines, which goes to the output before each read (which may
// wait), before each message and at the end: a text for each line would cost the output's hand-over
// for each. Held output passes on whole texts, so a reader sees whole lines.
class Answers {
 public:
  explicit Answers(Text lineEnd) : lineEnd_(lineEnd) {}
  // Room for one more line, which the caller fills and then closes with Close(its size).
  char* Next() {
    if (size_ > sizeof bytes_ - kLongestAnswer - lineEnd_.size) PassOn();
    return bytes_ + size_;
  }
  void Close(size_t size) {
    size_ += size;
    for (size_t i = 0; i < lineEnd_.size; ++i) bytes_[size_++] = lineEnd_.bytes[i];
  }
  void PassOn() {
    WriteText(Text{bytes_, size_});
    size_ = 0;
  }

 private:
  Text lineEnd_;
  size_t size_ = 0;
  char bytes_[1024];  // within the held buffer: held whole
};

Answers* answers;  // the run's, for the read below

uint16_t ReadAfterAnswers(char* into, size_t room, size_t* got) {
  answers->PassOn();
  return platform::ReadInput(into, room, got);
}

[[noreturn]] void ConvertLines(const FileProgram& program, Text source) {
  const Text lineEnd = LineEnd();
  Answers runAnswers(lineEnd);
  answers = &runAnswers;
  LineReader reader(ReadAfterAnswers);
  bool anyWrong = false;
  for (;;) {
    Text line;
    Text why = {nullptr, 0};
    switch (reader.Read(&line)) {
      case LineReader::Next::kLine: {
        size_t size = 0;
        char* const answer = runAnswers.Next();
        why = line.size == 0 ? Literal("empty line") : program.convert(line, answer, &size);
        if (why.size == 0) {
          runAnswers.Close(size);
          continue;
        }
        break;
      }
      case LineReader::Next::kTooLong: why = Literal("longer than 255 bytes"); break;
      case LineReader::Next::kEnd:
        runAnswers.PassOn();
        EndProgram(anyWrong ? kWrongLines : 0);
      case LineReader::Next::kReadError:
        runAnswers.PassOn();
        FailedRead(program, source, reader.error(), lineEnd);
    }
    // One line out for each line in: an empty one for a wrong line.
    runAnswers.Close(0);
    runAnswers.PassOn();
    WrongLine(program, reader.lineNumber(), line, why, lineEnd);
    anyWrong = true;
  }
}

static_assert(LineReader::kLongestLine == 255, "the message names the longest line");

}  // namespace

size_t SplitAtBlanks(Text line, Text* fields, size_t capacity) {
  size_t count = 0;
  size_t i = 0;
  for (;;) {
    while (i < line.size && IsBlank(line.bytes[i])) ++i;
    if (i == line.size) return count;
    const size_t start = i;
    while (i < line.size && !IsBlank(line.bytes[i])) ++i;
    if (count == capacity) return capacity + 1;
    fields[count++] = Text{line.bytes + start, i - start};
  }
}

void RunFileIfAsked(const FileProgram& program) {
  if (!platform::LongOptions()) return;
  SetLongOptionHelp(program.help);
  const FileRequest request = ScanForFile();
  if (!request.asked) return;
  if (request.name.size == 0) UsageMistake(program, Literal("--file needs a file name"), Text{nullptr, 0});
  if (request.other.size != 0) UsageMistake(program, Literal("--file goes alone, not with "), request.other);
  const bool standardInput = SameText(request.name, kStandardInput);
  const Text source = standardInput ? Literal("standard input") : request.name;
  if (!standardInput) {
    const uint16_t error = platform::OpenInput(request.name);
    if (error != 0) FailedRead(program, source, error, LineEnd());
  }
  ConvertLines(program, source);
}
