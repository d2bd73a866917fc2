// The lines of an input, read in large blocks in constant memory, whatever the input's size.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "base/text.h"

// Reads at most room bytes into `into`: 0 with *got > 0, 0 with *got == 0 at the input's end, or the
// platform's error number.
using ReadFunction = uint16_t (*)(char* into, size_t room, size_t* got);

// Each line without its line end: an LF, or the input's end after a last line that has none; a CR
// just before either is part of the line end, for files from DOS and Windows. A line longer than any
// date or day number is passed over, never held whole.
class LineReader {
 public:
  static constexpr size_t kLongestLine = 255;  // bytes, the line end not counted
  static constexpr size_t kBufferBytes = 32768;

  enum class Next : uint8_t {
    kLine,      // *line is the line, valid until the next call
    kTooLong,   // a line of more than kLongestLine bytes, passed over
    kEnd,       // the input is done
    kReadError  // a read failed (error()): the lines end, and a line it cut short is not given
  };

  explicit LineReader(ReadFunction read) : read_(read) {}
  Next Read(Text* line);
  uint16_t error() const { return error_; }
  // The number of the line Read gave last, from 1: 64 bits, as a pipe may carry any number of lines.
  uint64_t lineNumber() const { return lineNumber_; }

 private:
  Next Give(size_t end, size_t next, bool tooLong, Text* line);

  ReadFunction read_;
  size_t start_ = 0;  // [start_, end_) is read and not yet given
  size_t end_ = 0;
  bool inputEnded_ = false;  // the input reported its end: it is not asked again (a terminal would wait)
  uint16_t error_ = 0;
  uint64_t lineNumber_ = 0;
  char buffer_[kBufferBytes];
};
