// The fake platform: EndProcess unwinds back to Run, which the shared code never sees.
#include "tests/fake_platform.h"

#include "frame/entry.h"
#include "frame/frame.h"

namespace {

struct Ended {
  int status;
};

const fake::Setup* setup;
std::string output;
long writes;
long lineEnds;
bool failed;
bool zeroByteWrite;
const fake::Hooks* hooks;

}  // namespace

namespace platform {

size_t CommandLinePieceCount() { return setup->pieces.size(); }

Text CommandLinePiece(size_t index) {
  const std::string& piece = setup->pieces[index];
  return Text{piece.data(), piece.size()};
}

LocalDate Today() { return setup->today; }
// The frame looks up the line end between two texts, with no write in flight.
LineEnd OutputLineEnd() {
  if (lineEnds++ == setup->breakAtLineEnd) OnBreakRequest();
  return setup->lineEnd;
}
Drawing OutputDrawing() { return setup->drawing; }

bool OutputHeldBack() { return setup->holdBack; }
Text ExamplesPlace() { return Text{setup->examplesPlace.data(), setup->examplesPlace.size()}; }
bool LongOptions() { return setup->longOptions; }

uint16_t WriteStandardOutput(const char* bytes, size_t count, size_t* written) {
  if (hooks != nullptr) hooks->write();
  if (count == 0) zeroByteWrite = true;
  // As a signal, INT 23h or a control thread would: the break comes while the write is in flight.
  const long write = writes++;
  for (long k = std::count(setup->breaksInWrite.begin(), setup->breaksInWrite.end(), write); k > 0; --k) {
    OnBreakRequest();
  }
  if (setup->failAfterBytes >= 0 && !(failed && setup->failOnce)) {
    const size_t limit = static_cast<size_t>(setup->failAfterBytes);
    const size_t room = limit > output.size() ? limit - output.size() : 0;
    if (room < count || failed) {
      const size_t taken = failed ? 0 : room;
      output.append(bytes, taken);
      failed = true;
      *written = taken;
      return setup->failError;
    }
  }
  output.append(bytes, count);
  *written = count;
  return 0;
}

uint32_t CodeLocation(const void*) { return 0x12AB34CD; }

void EndProcess(uint16_t status) {
  if (hooks != nullptr) hooks->endProcess(status);
  throw Ended{status};
}

// The fake break interrupts the program as a signal does: 255 stands for death by SIGINT too.
void EndOnBreak() {
  if (hooks != nullptr) hooks->endOnBreak();
  throw Ended{255};
}

// Only a break beside the program makes it wait, and the fake has none but through its hooks.
void AwaitEnd() {
  if (hooks != nullptr) hooks->awaitEnd();
  throw Ended{-4};
}

}  // namespace platform

namespace fake {

void SetHooks(const Hooks* runHooks) { hooks = runHooks; }

void Begin(const Setup& runSetup) {
  setup = &runSetup;
  output.clear();
  output.reserve(1 << 16);
  writes = 0;
  lineEnds = 0;
  failed = false;
  zeroByteWrite = false;
  StartOutput();
}

const std::string& OutputSoFar() { return output; }

Outcome Run(Program program, const Setup& runSetup) {
  Begin(runSetup);
  try {
    program();
  } catch (const Ended& ended) {
    return Outcome{output, zeroByteWrite ? -3 : ended.status, writes};
  }
  return Outcome{"the program returned", -1, writes};
}

Setup Tail(const std::string& tail) {
  Setup result;
  result.pieces = {tail};
  return result;
}

}  // namespace fake
