// The fake platform: EndProcess unwinds back to Run, which the shared code never sees.
#include "tests/fake_platform.h"

#include <string.h>

namespace {

struct Ended {
  int status;
};

const fake::Setup* setup;
std::string output;
std::string held;
long writes;
bool failed;

// Hands bytes to "the device", honouring the failure and break settings.
uint16_t Deliver(const char* bytes, size_t count) {
  const long write = writes++;
  if (setup->breakAtWrite >= 0 && write == setup->breakAtWrite) {
    output.append(held);
    held.clear();
    throw Ended{255};
  }
  if (setup->failAfterBytes >= 0 && !(failed && setup->failOnce)) {
    const size_t room = static_cast<size_t>(setup->failAfterBytes) > output.size()
                            ? static_cast<size_t>(setup->failAfterBytes) - output.size()
                            : 0;
    if (room < count || failed) {
      if (!failed) output.append(bytes, room);
      failed = true;
      return setup->failError;
    }
  }
  output.append(bytes, count);
  return 0;
}

}  // namespace

namespace platform {

size_t CommandLinePieceCount() { return setup->pieces.size(); }

Text CommandLinePiece(size_t index) {
  const std::string& piece = setup->pieces[index];
  return Text{piece.data(), piece.size()};
}

LocalDate Today() { return setup->today; }
LineEnd OutputLineEnd() { return setup->lineEnd; }
Drawing OutputDrawing() { return setup->drawing; }

uint16_t WriteOutput(const char* bytes, size_t count) {
  if (!setup->holdBack) return Deliver(bytes, count);
  held.append(bytes, count);
  return 0;
}

uint16_t PassOnHeldOutput() {
  const std::string pending = held;
  held.clear();
  return pending.empty() ? 0 : Deliver(pending.data(), pending.size());
}

uint32_t CodeLocation(const void*) { return 0x12AB34CD; }

void EndProcess(uint16_t status) { throw Ended{status}; }

}  // namespace platform

namespace fake {

Outcome Run(Program program, const Setup& runSetup) {
  setup = &runSetup;
  output.clear();
  held.clear();
  writes = 0;
  failed = false;
  try {
    program();
  } catch (const Ended& ended) {
    return Outcome{output, ended.status};
  }
  return Outcome{"the program returned", -1};
}

Setup Tail(const std::string& tail) {
  Setup result;
  result.pieces = {tail};
  return result;
}

}  // namespace fake
