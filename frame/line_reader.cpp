// Lines out of blocks: a line is searched for its end in the buffer; a piece of a line left at the
// buffer's end moves to its front before the next read, and a piece too long to be a date is dropped.
#include "frame/line_reader.h"

// What is held of an unfinished line is at most a longest line and its CR: the rest of the buffer is
// left for each read.
static_assert(LineReader::kBufferBytes >= 16 * (LineReader::kLongestLine + 1), "reads of large blocks");

LineReader::Next LineReader::Give(size_t end, size_t next, bool tooLong, Text* line) {
  const size_t start = start_;
  start_ = next;
  ++lineNumber_;
  if (end > start && buffer_[end - 1] == '\r') --end;
  if (tooLong || end - start > kLongestLine) {
    *line = Text{buffer_ + start, 0};
    return Next::kTooLong;
  }
  *line = Text{buffer_ + start, end - start};
  return Next::kLine;
}

namespace {

constexpr uint64_t kLows = 0x7F7F7F7F7F7F7F7Fu;
constexpr uint64_t kLineEnds = 0x0A0A0A0A0A0A0A0Au;

// Where the first LF is among the eight bytes at `bytes`, or 8: a byte's top bit is set in the mask
// exactly where the byte equals LF (no carry crosses bytes), and the first byte in memory is the lowest
// or the highest in the word by the processor's byte order.
size_t FirstLineEnd(const char* bytes) {
  uint64_t word;
  __builtin_memcpy(&word, bytes, sizeof word);
  const uint64_t x = word ^ kLineEnds;  // 0 where a byte is LF
  const uint64_t mask = ~(((x & kLows) + kLows) | x | kLows);
  if (mask == 0) return 8;
  if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) return static_cast<size_t>(__builtin_ctzll(mask)) / 8;
  return static_cast<size_t>(__builtin_clzll(mask)) / 8;
}

}  // namespace

LineReader::Next LineReader::Read(Text* line) {
  bool tooLong = false;  // bytes of this line were dropped
  size_t scanned = start_;  // [start_, scanned) holds no LF
  for (;;) {
    // Eight bytes at a time, then byte by byte at the end of what was read: lines of dates are short
    // and of varying length, so that a loop over single bytes mispredicts its end on nearly every line.
    while (end_ - scanned >= 8) {
      const size_t at = FirstLineEnd(buffer_ + scanned);
      if (at < 8) return Give(scanned + at, scanned + at + 1, tooLong, line);
      scanned += 8;
    }
    for (; scanned < end_; ++scanned) {
      if (buffer_[scanned] == '\n') return Give(scanned, scanned + 1, tooLong, line);
    }
    if (error_ != 0) return Next::kReadError;
    if (inputEnded_) {
      if (start_ == end_ && !tooLong) return Next::kEnd;
      return Give(end_, end_, tooLong, line);
    }
    const size_t held = end_ - start_;  // of this line, all of it scanned
    if (held > kLongestLine + 1) {
      // Too long for a date and its CR, whatever follows: its bytes so far go.
      tooLong = true;
      start_ = end_ = scanned = 0;
    } else if (start_ > 0) {
      // Forwards, byte by byte: the piece may overlap where it goes.
      for (size_t i = 0; i < held; ++i) buffer_[i] = buffer_[start_ + i];
      start_ = 0;
      end_ = scanned = held;
    }
    size_t got = 0;
    error_ = read_(buffer_ + end_, sizeof buffer_ - end_, &got);
    if (error_ != 0) return Next::kReadError;
    if (got == 0) inputEnded_ = true;
    end_ += got;  // [0, kBufferBytes]
  }
}
