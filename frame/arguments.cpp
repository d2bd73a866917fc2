// Arguments are cut out of the command line as DOS cuts its tail: bytes 0 to 32 separate, no quoting.
#include "frame/frame.h"
#include "platform/platform.h"

namespace {

bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

bool ArgumentWalk::Next(Text* argument) {
  while (pieceIndex_ < platform::CommandLinePieceCount()) {
    if (!pieceLoaded_) {
      // Fetched once per piece: a piece may be long and hold many arguments.
      piece_ = platform::CommandLinePiece(pieceIndex_);
      pieceLoaded_ = true;
    }
    while (offset_ < piece_.size && IsSeparator(piece_.bytes[offset_])) ++offset_;
    if (offset_ < piece_.size) {
      const size_t start = offset_;
      while (offset_ < piece_.size && !IsSeparator(piece_.bytes[offset_])) ++offset_;
      *argument = Text{piece_.bytes + start, offset_ - start};
      return true;
    }
    ++pieceIndex_;
    offset_ = 0;
    pieceLoaded_ = false;
  }
  return false;
}

bool HasArguments() {
  ArgumentWalk walk;
  Text argument;
  return walk.Next(&argument);
}

bool NextPositional(ArgumentWalk* walk, Text* argument) {
  while (walk->Next(argument)) {
    if (argument->bytes[0] != '/') return true;
  }
  return false;
}
