// The line reader over any input cut into reads of any sizes, a read failing anywhere: exactly the
// lines a plain split of the same bytes gives, in order, numbered, and nothing after a failed read.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <new>
#include <string>
#include <vector>

#include "frame/line_reader.h"

namespace {

// The first bytes of a fuzz input choose the reads: the size of each (cycled) and where one fails.
const uint8_t* sizes;
size_t sizeCount;
const uint8_t* input;
size_t inputSize;
size_t position;
size_t readCount;
size_t failAt;  // the input's bytes before the failing read; SIZE_MAX: none fails

uint16_t Read(char* into, size_t room, size_t* got) {
  if (room == 0) abort();  // the reader always leaves room
  if (position >= failAt) return 5;
  size_t take = sizeCount == 0 ? room : sizes[readCount % sizeCount] * size_t{37} % 1024 + 1;
  ++readCount;
  if (take > room) take = room;
  if (take > inputSize - position) take = inputSize - position;
  if (failAt != SIZE_MAX && take > failAt - position) take = failAt - position;
  for (size_t i = 0; i < take; ++i) into[i] = static_cast<char>(input[position + i]);
  position += take;
  *got = take;
  return 0;
}

struct Line {
  bool tooLong;
  std::string text;
};

// The lines of bytes[0, end): LF ends a line, a last one may have none, a CR before either goes.
std::vector<Line> Split(const uint8_t* bytes, size_t end, bool lastCounts) {
  std::vector<Line> lines;
  size_t start = 0;
  for (size_t i = 0; i <= end; ++i) {
    if (i < end && bytes[i] != '\n') continue;
    if (i == end && (!lastCounts || start == end)) break;
    std::string text(reinterpret_cast<const char*>(bytes) + start, i - start);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const bool tooLong = text.size() > LineReader::kLongestLine;
    lines.push_back(Line{tooLong, tooLong ? std::string() : text});
    start = i + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  sizeCount = data[0] % 8;
  const bool fails = (data[1] & 1) != 0;
  const size_t header = 2 + sizeCount;
  if (size < header) return 0;
  sizes = data + 2;
  input = data + header;
  inputSize = size - header;
  position = 0;
  readCount = 0;
  failAt = fails ? (data[1] >> 1) * inputSize / 127 : SIZE_MAX;
  const size_t readable = fails ? failAt : inputSize;
  // With a failed read, the line it cuts short is not given.
  const std::vector<Line> expected = Split(input, readable, !fails);

  static LineReader* reader = nullptr;  // 32 KiB: once, not on each run's stack
  if (reader == nullptr) reader = static_cast<LineReader*>(malloc(sizeof(LineReader)));
  new (reader) LineReader(Read);
  for (size_t k = 0;; ++k) {
    Text line;
    const LineReader::Next next = reader->Read(&line);
    if (next == LineReader::Next::kEnd || next == LineReader::Next::kReadError) {
      if (k != expected.size()) abort();
      if ((next == LineReader::Next::kReadError) != fails) abort();
      if (fails && reader->error() != 5) abort();
      // Once done, done.
      if (reader->Read(&line) != next) abort();
      break;
    }
    if (k >= expected.size() || reader->lineNumber() != k + 1) abort();
    if ((next == LineReader::Next::kTooLong) != expected[k].tooLong) abort();
    if (std::string(line.bytes, line.size) != expected[k].text) abort();
  }
  return 0;
}
