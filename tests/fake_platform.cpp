// The fake platform: EndProcess unwinds back to Run, which the shared code never sees.
#include "tests/fake_platform.h"

#include <map>

#include "frame/entry.h"
#include "frame/frame.h"
#include "platform/input.h"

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
std::string errors;
std::string opened;
size_t inputRead;
long reads;
std::vector<size_t> writeSizes;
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
  writeSizes.push_back(count);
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

uint16_t OpenInput(Text name) {
  opened.assign(name.bytes, name.size);
  return setup->openError;
}

uint16_t ReadInput(char* into, size_t room, size_t* got) {
  const long read = reads++;
  for (long k = std::count(setup->breaksInRead.begin(), setup->breaksInRead.end(), read); k > 0; --k) {
    OnBreakRequest();
  }
  if (setup->failReadAfterBytes >= 0 && inputRead >= static_cast<size_t>(setup->failReadAfterBytes)) {
    return setup->readError;
  }
  size_t take = std::min(room, setup->input.size() - inputRead);
  if (setup->readChunk > 0) take = std::min(take, setup->readChunk);
  if (setup->failReadAfterBytes >= 0) take = std::min(take, static_cast<size_t>(setup->failReadAfterBytes) - inputRead);
  setup->input.copy(into, take, inputRead);
  inputRead += take;
  *got = take;
  return 0;
}

void WriteStandardError(const char* bytes, size_t count) { errors.append(bytes, count); }

// The texts of the C library for the numbers the tests use.
Text ErrorText(uint16_t error) {
  static const std::map<uint16_t, std::string> kTexts = {
      {2, "No such file or directory"}, {5, "Input/output error"}, {13, "Permission denied"}, {21, "Is a directory"}};
  static std::string other;
  const auto known = kTexts.find(error);
  other = known != kTexts.end() ? known->second : "error " + std::to_string(error);
  return Text{other.data(), other.size()};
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
  errors.clear();
  opened.clear();
  inputRead = 0;
  reads = 0;
  writeSizes.clear();
  StartOutput();
  SetLongOptionHelp(Text{nullptr, 0});  // until an entry of the long options sets it
}

const std::string& OutputSoFar() { return output; }

Outcome Run(Program program, const Setup& runSetup) {
  Begin(runSetup);
  try {
    program();
  } catch (const Ended& ended) {
    return Outcome{output, zeroByteWrite ? -3 : ended.status, writes, errors, opened, reads, writeSizes};
  }
  return Outcome{"the program returned", -1, writes, errors, opened, reads, writeSizes};
}

Setup Tail(const std::string& tail) {
  Setup result;
  result.pieces = {tail};
  return result;
}

}  // namespace fake
