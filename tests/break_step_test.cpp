// A break at every instruction of a run, its writes and its end, and a second break at every
// instruction of the first one's answer, on the fake platform. The run single-steps itself (the trap
// flag); at each step a fork takes the break there, as a thread beside the program would between two
// of its instructions, while the run goes on to the next step. The race windows are a few
// instructions wide: a stride would miss them.
#include <gtest/gtest.h>
#include <setjmp.h>
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frame/entry.h"
#include "frame/frame.h"
#include "platform/platform.h"
#include "tests/fake_platform.h"

// A sanitizer's instrumentation multiplies the instructions stepped, each one a fork and each fork's
// answer stepped again: minutes where the plain builds take seconds, and they step the same frame.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define STEPS_INSTRUMENTED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define STEPS_INSTRUMENTED 1
#endif

namespace {

// The released programs' frame is g++'s: clang's build of the same frame is not stepped again.
#if defined(__x86_64__) && defined(__linux__) && !defined(STEPS_INSTRUMENTED) && !defined(__clang__)

constexpr long long kTrapFlag = 0x100;

// What no run may do; each one a way the end is no single thread's.
enum Fault : uint32_t {
  kTwoEnds = 1,         // a break ended the run inside the program's own end
  kWaitsForever = 2,    // the program waits for an end that no break brings
  kEndedWhileHeld = 4,  // the program ended while a break held the output to pass it on
  kWroteWhileHeld = 8,  // the program wrote while a break held the output
  kStoodStill = 16,     // the run went on far longer than any does: its alarm ended it
};

struct Record {
  int32_t first;   // the step of the first break, -1 for none
  int32_t second;  // the step of the second break in the first one's answer, -1 for none
  int32_t status;
  volatile uint32_t faults;
  uint32_t size;
  char output[100];
};

constexpr long kMaxSteps = 20000;
constexpr long kMaxRecords = 1000000;

// Written by every process of a sweep; each record by one.
struct Shared {
  long records;
  long writeSteps[8];           // where each of its writes began
  long writes;
  long endBegun;                // where its EndProcess began
  int8_t textsBegun[kMaxSteps];  // at each step
  Record record[kMaxRecords];
};

Shared* shared;

// Each process's own, copied by each fork; volatile, as a signal handler changes them between any
// two instructions.
volatile int depth;             // 0: the run steps, 1: the first break's answer steps, 2: nothing steps
volatile long step;             // of the run, in the stepping process
volatile long answerStep;       // of the first break's answer, in its process
volatile int32_t firstBreak = -1;
volatile int32_t secondBreak = -1;
volatile bool interrupts;       // the break interrupts the program, as a signal or INT 23h does
volatile bool passOnAtOnce;     // the break's answer passes on held output itself, as a signal handler does
volatile bool takenOverAtOnce;  // a break handed to the program is taken over by the break's thread at
                                // once, as where the program's thread stands at that instruction as
                                // long as the grace lasts
sigjmp_buf breakParks[2];       // by depth: where a break's thread that waits for an end under way
                                // leaves the run, which goes on without it
volatile bool passOnPending;    // else a thread of its own does, which runs once the program waits
volatile int inBreak;           // a break's code is running
volatile bool programEnding;    // the program is inside its EndProcess
volatile bool breakEnding;      // a break is inside EndOnBreak
long writeSteps[8];             // of the undisturbed run, where each write began
long writeCount;
long endBegun;                  // where its EndProcess began
volatile uint32_t faults;
volatile int textsBegun;  // how many texts the program has begun to write

[[gnu::always_inline]] inline void SetTrapFlag() { asm volatile("pushfq; orq $0x100, (%%rsp); popfq" ::: "memory", "cc"); }
[[gnu::always_inline]] inline void ClearTrapFlag() { asm volatile("pushfq; andq $~0x100, (%%rsp); popfq" ::: "memory", "cc"); }

// A fork with no atfork handlers, which may take locks that the interrupted program holds.
pid_t RawFork() { return static_cast<pid_t>(syscall(SYS_fork)); }
[[noreturn]] void Exit() {
  syscall(SYS_exit_group, 0);
  __builtin_unreachable();
}

void Store(int32_t status, uint32_t found, const char* bytes, size_t size) {
  const long slot = __atomic_fetch_add(&shared->records, 1, __ATOMIC_SEQ_CST);
  if (slot >= kMaxRecords) return;
  Record& record = shared->record[slot];
  record.first = firstBreak;
  record.second = secondBreak;
  record.status = status;
  record.faults = found;
  record.size = static_cast<uint32_t>(size < sizeof record.output ? size : sizeof record.output);
  memcpy(record.output, bytes, record.size);
}

[[noreturn]] void Report(int status) {
  if (firstBreak == -1) {  // the undisturbed run, whose own findings these are
    memcpy(shared->writeSteps, writeSteps, sizeof writeSteps);
    shared->writes = writeCount;
    shared->endBegun = endBegun;
  }
  const std::string& output = fake::OutputSoFar();
  Store(status, faults, output.data(), output.size());
  Exit();
}

// The answer of a break that interrupts the program (a signal, INT 23h); or the Windows answer: noted
// on the control handler's thread and handed to the program, or taken over there where the program
// has not ended the run, held output passed on by a thread of its own or the handler's.
void Break() {
  const int level = inBreak++;
  if (interrupts) {
    OnBreakRequest();
  } else if (sigsetjmp(breakParks[level], 0) == 0) {
    BreakNoted noted = NoteBreak();
    if (noted == BreakNoted::kHandedOver && takenOverAtOnce) noted = TakeBreakOver();
    if (noted == BreakNoted::kOutputTaken) {
      if (passOnAtOnce) PassOnHeldAndEnd();
      passOnPending = true;
    }
  }
  --inBreak;
}

// The ends, as ExitProcess, _exit or TerminateProcess: a break in their first instructions meets an end
// under way. What follows them is the test's own and goes unstepped, so that no fork resumes it half
// done.
void OnEndProcess(int status) {
  programEnding = true;
  endBegun = step;
  asm volatile("nop; nop; nop; nop");
  ClearTrapFlag();
  if (passOnPending) faults |= kEndedWhileHeld;
  Report(status);
}

void OnEndOnBreak() {
  if (programEnding || breakEnding) faults |= kTwoEnds;
  breakEnding = true;
  asm volatile("nop; nop; nop; nop");
  ClearTrapFlag();
  Report(255);
}

// The program waits: a break's pass-on thread may run now, and ends the run. In the first break's
// own run its pass-on steps, a second break at each of its instructions.
void OnAwaitEnd() {
  // The break's thread waits for the end under way on the program's: the run goes on without it.
  if (inBreak != 0 && !passOnPending && !interrupts) siglongjmp(breakParks[inBreak - 1], 1);
  if (passOnPending) {
    passOnPending = false;
    ++inBreak;
    if (firstBreak >= 0 && secondBreak == -1) {
      depth = 1;
      SetTrapFlag();
    }
    PassOnHeldAndEnd();
  }
  faults |= kWaitsForever;
  Report(-4);
}

void OnWrite() {
  if (passOnPending && inBreak == 0) faults |= kWroteWhileHeld;
  if (writeCount < 8) writeSteps[writeCount++] = step;
}

const fake::Hooks kHooks = {OnEndProcess, OnEndOnBreak, OnAwaitEnd, OnWrite};

void Await(pid_t pid, int32_t first, int32_t second) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) return;
  const int32_t savedFirst = firstBreak, savedSecond = secondBreak;
  firstBreak = first;
  secondBreak = second;
  Store(-100 - WTERMSIG(status), kStoodStill, "", 0);
  firstBreak = savedFirst;
  secondBreak = savedSecond;
}

// True in a fork that takes a break here and runs on unstepped; the stepping process waits for it
// and goes on.
bool ForkedForBreak(ucontext_t* context, int32_t first, int32_t second) {
  const pid_t pid = RawFork();
  if (pid != 0) {
    Await(pid, first, second);
    return false;
  }
  alarm(10);
  context->uc_mcontext.gregs[REG_EFL] &= ~kTrapFlag;
  return true;
}

// At each step of the run a fork takes the first break there; in it, at each step of that break's
// answer, a fork takes the second. Each then runs on unstepped to its end.
void OnTrap(int, siginfo_t*, void* raw) {
  auto* context = static_cast<ucontext_t*>(raw);
  if (depth == 0) {
    const long at = step++;
    if (at < kMaxSteps) shared->textsBegun[at] = static_cast<int8_t>(textsBegun);
    if (!ForkedForBreak(context, static_cast<int32_t>(at), -1)) return;
    firstBreak = static_cast<int32_t>(at);
    depth = 1;
    SetTrapFlag();
    Break();
    depth = 2;
    ClearTrapFlag();
    return;
  }
  if (depth == 1) {
    const long at = answerStep++;
    // The first break's answer, and after it the program, go on unstepped.
    if (!ForkedForBreak(context, firstBreak, static_cast<int32_t>(at))) return;
    secondBreak = static_cast<int32_t>(at);
    depth = 2;
    Break();
  }
}

struct Sweep {
  Record undisturbed;
  std::vector<Record> singles;                       // by the first break's step
  std::map<int32_t, std::vector<Record>> doubles;    // by the first break's step
  std::vector<long> writeSteps;
  long endBegun;
  std::vector<int> textsBegun;                       // at each step
};

// The whole tree of runs of program on setup, the run itself first.
struct Answer {
  bool interrupts;
  bool passOnAtOnce;
  bool takenOverAtOnce;
};

Sweep SweepOf(fake::Program program, const fake::Setup& setup, Answer answer) {
  void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  Sweep sweep = {};
  if (memory == MAP_FAILED) return sweep;
  shared = static_cast<Shared*>(memory);
  const pid_t stepper = fork();
  if (stepper == 0) {
    alarm(240);
    struct sigaction action = {};
    action.sa_sigaction = OnTrap;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTRAP, &action, nullptr);
    interrupts = answer.interrupts;
    passOnAtOnce = answer.passOnAtOnce;
    takenOverAtOnce = answer.takenOverAtOnce;
    fake::SetHooks(&kHooks);
    fake::Begin(setup);
    SetTrapFlag();
    program();
    Exit();
  }
  int status = 0;
  waitpid(stepper, &status, 0);
  const long count = shared->records < kMaxRecords ? shared->records : kMaxRecords;
  int32_t steps = 0;
  for (long k = 0; k < count; ++k) steps = std::max(steps, shared->record[k].first + 1);
  sweep.singles.resize(static_cast<size_t>(std::min<long>(steps, kMaxSteps)), Record{-2, -2, 0, 0, 0, {}});
  sweep.undisturbed.first = -2;
  for (long k = 0; k < count; ++k) {
    const Record& record = shared->record[k];
    if (record.first == -1) {
      sweep.undisturbed = record;
    } else if (record.first >= static_cast<long>(sweep.singles.size())) {
      continue;
    } else if (record.second == -1) {
      sweep.singles[static_cast<size_t>(record.first)] = record;
    } else {
      sweep.doubles[record.first].push_back(record);
    }
  }
  sweep.writeSteps.assign(shared->writeSteps, shared->writeSteps + std::min<long>(shared->writes, 8));
  sweep.endBegun = shared->endBegun;
  sweep.textsBegun.assign(shared->textsBegun, shared->textsBegun + sweep.singles.size());
  munmap(memory, sizeof(Shared));
  return sweep;
}

std::string OutputOf(const Record& record) { return std::string(record.output, record.size); }

bool IsPrefix(const std::string& prefix, const std::string& whole) { return whole.compare(0, prefix.size(), prefix) == 0; }

const char* const kTexts[] = {"ab", "cd"};

void TwoTexts() {
  textsBegun = 1;
  WriteText(Literal("ab"));
  textsBegun = 2;
  WriteText(Literal("cd"));
  textsBegun = 3;
  EndProgram(7);
}

struct Configuration {
  const char* name;
  bool holdBack;
  Answer answer;
  bool failing;  // the second text's write fails: the run-time error exit, status 32
};

// An interrupting break acts at once; one beside the program is handed to the program, which ends
// the run, or taken over where the program has not, on a console ended at once, held output passed
// on by a thread of its own.
const Configuration kConfigurations[] = {
    {"ConsoleInterrupted", false, {true, true, false}, false},
    {"ConsoleHandedOver", false, {false, true, false}, false},
    {"ConsoleTakenOver", false, {false, true, true}, false},
    {"HeldInterrupted", true, {true, true, false}, false},
    {"HeldHandedOver", true, {false, false, false}, false},
    {"HeldTakenOverPassedOnByAThread", true, {false, false, true}, false},
    {"HeldFailingTakenOverPassedOnByAThread", true, {false, false, true}, true},
};

void PrintTo(const Configuration& configuration, std::ostream* stream) { *stream << configuration.name; }

class BreakAtEveryInstruction : public testing::TestWithParam<Configuration> {};

// Every break before the program's last write of its own returned ends the run with 255 and a
// prefix of the texts begun before it; every break from the program's EndProcess on changes nothing;
// in between the run ends one way or the other, the break's way only before the program's. A second
// break in the first one's answer ends the run as the first does, with no more output. No run ends
// twice, waits for ever, or writes while a break holds the output.
TEST_P(BreakAtEveryInstruction, OfTheWritesAndTheEnd) {
  {
    const Configuration& configuration = GetParam();
    fake::Setup setup;
    setup.holdBack = configuration.holdBack;
    if (configuration.failing) {
      setup.failAfterBytes = 2;
      setup.failError = 32;
      setup.failOnce = true;
    }
    const Sweep sweep = SweepOf(TwoTexts, setup, configuration.answer);
    const std::string normal =
        configuration.failing ? "abRuntime error 032 at 12AB:34CD.\r\n" : "abcd";
    const int normalStatus = configuration.failing ? 32 : 7;
    ASSERT_EQ(sweep.undisturbed.first, -1) << "the undisturbed run reported nothing";
    ASSERT_EQ(OutputOf(sweep.undisturbed), normal);
    ASSERT_EQ(sweep.undisturbed.status, normalStatus);
    ASSERT_GT(sweep.singles.size(), 20u);
    // The program's own last write: its last, or, where the error line follows it, the failing one.
    const size_t ownWrites = sweep.writeSteps.size() - (configuration.failing ? 1 : 0);
    ASSERT_GE(ownWrites, 1u);
    const long lastOwnWrite = sweep.writeSteps[ownWrites - 1];
    long firstUnchanged = static_cast<long>(sweep.singles.size());
    int failures = 0;
    for (size_t at = 0; at < sweep.singles.size() && failures < 10; ++at) {
      const Record& single = sweep.singles[at];
      const std::string output = OutputOf(single);
      std::string begun;
      for (int text = 0; text < sweep.textsBegun[at] && text < 2; ++text) begun += kTexts[text];
      const std::string where = "the break at step " + std::to_string(at) + " of " +
                                std::to_string(sweep.singles.size()) + " (the last own write at " +
                                std::to_string(lastOwnWrite) + ", the end at " + std::to_string(sweep.endBegun) +
                                "): status " + std::to_string(single.status) + ", faults " +
                                std::to_string(single.faults) + ", output \"" + output + "\"";
      bool right = single.first == static_cast<int32_t>(at) && single.faults == 0;
      if (single.status == 255) {
        right = right && static_cast<long>(at) < firstUnchanged && IsPrefix(output, begun) &&
                static_cast<long>(at) < sweep.endBegun;
      } else {
        right = right && single.status == normalStatus && output == normal && static_cast<long>(at) > lastOwnWrite;
        if (firstUnchanged > static_cast<long>(at)) firstUnchanged = static_cast<long>(at);
      }
      const auto doubles = sweep.doubles.find(static_cast<int32_t>(at));
      if (right && doubles != sweep.doubles.end()) {
        for (const Record& second : doubles->second) {
          if (second.faults != 0 || second.status != single.status || !IsPrefix(OutputOf(second), output)) {
            ADD_FAILURE() << where << "; a second break at step " << second.second << " of its answer: status "
                          << second.status << ", faults " << second.faults << ", output \"" << OutputOf(second)
                          << "\"";
            ++failures;
            break;
          }
        }
      }
      if (!right) {
        ADD_FAILURE() << where;
        ++failures;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, BreakAtEveryInstruction, testing::ValuesIn(kConfigurations),
                         [](const testing::TestParamInfo<Configuration>& info) { return info.param.name; });

#else
TEST(BreakAtEveryInstruction, OfTheWritesAndTheEnd) {
  GTEST_SKIP() << "single-steps g++'s x86-64 code with its trap flag, uninstrumented: not this processor's, "
                  "compiler's or build's";
}
#endif

}  // namespace
