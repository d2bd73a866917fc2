// The real .COM bytes in the model PC: the case table from every start DOS may give, faults at the
// first, a middle and the last call, a PC before the 386 and one without a coprocessor; and the
// model's own probe.
#include <gtest/gtest.h>

#include <regex>
#include <stdio.h>
#include <set>
#include <stdlib.h>
#include <string>
#include <vector>

#include "tests/cases.h"
#include "tests/dos_machine/machine.h"

namespace {

using dos::Fault;
using Kind = dos::Fault::Kind;

std::string Path(const char* variable) {
  const char* value = getenv(variable);
  return value == nullptr ? std::string() : value;
}

const std::vector<uint8_t>& Program(const std::string& name) {
  static const std::vector<uint8_t> prendiva = dos::Load(Path("DOS_PROGRAMS") + "/PRENDIVA.COM");
  static const std::vector<uint8_t> selkomar = dos::Load(Path("DOS_PROGRAMS") + "/SELKOMAR.COM");
  return name == "prendiva" ? prendiva : selkomar;
}

std::string Tail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const std::string& argument : arguments) {
    if (!argument.empty()) tail += " " + argument;
  }
  return tail;
}

std::string Troubles(const dos::Outcome& outcome) {
  std::string all;
  for (const std::string& trouble : outcome.trouble) all += trouble + "; ";
  return all;
}

dos::Call AtWrite(int number) { return dos::Call{dos::kWrite, number}; }

// The starts a .COM may find: nothing left over, each part that DOS does not set left over alone,
// then all of them, as a run after other programs finds them.
struct StartRow {
  std::string name;
  dos::Start start;
};

std::vector<StartRow> Starts() {
  const struct {
    const char* name;
    uint32_t dos::Start::*part;
  } parts[] = {{"the upper half of EAX", &dos::Start::eax},
               {"EBX", &dos::Start::ebx},
               {"ECX", &dos::Start::ecx},
               {"EDX", &dos::Start::edx},
               {"all of ESI", &dos::Start::esi},
               {"all of EDI", &dos::Start::edi},
               {"all of EBP", &dos::Start::ebp},
               {"the upper half of ESP", &dos::Start::esp},
               {"FS", &dos::Start::fs},
               {"GS", &dos::Start::gs},
               {"DF and the arithmetic flags", &dos::Start::flags},
               {"the memory behind the image", &dos::Start::memory}};
  std::vector<StartRow> rows = {{"nothing left over", dos::Start{}}};
  for (const auto& part : parts) {
    dos::Start start;
    start.*part.part = dos::kLeftOver.*part.part;
    rows.push_back({std::string(part.name) + " left over", start});
  }
  rows.push_back({"everything left over", dos::kLeftOver});
  return rows;
}

uint32_t Little(const std::string& bytes, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t i = size; i-- > 0;) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// The model first: its INT 23h and INT 24h return paths, taken by a probe of known behaviour, and
// the slips of a careless handler that the model must report.
TEST(Model, ProbeTakesEveryReturnPath) {
  dos::Setup setup;
  setup.console = true;
  setup.faults = {
      {AtWrite(0), {Kind::kBreakAtEntry}},
      {AtWrite(1), {Kind::kBreakAtEntry}},
      {AtWrite(2), {Kind::kCriticalError, 2, dos::kAllowFail}},
      {AtWrite(4), {Kind::kCriticalError, 2, dos::kAllowIgnore}},
      {AtWrite(6), {Kind::kCriticalError, 2, dos::kAllowFail}},
      {AtWrite(8), {Kind::kCriticalError, 2, dos::kAllowRetry | dos::kAllowFail}},
      {AtWrite(10), {Kind::kBreakPartWay, 0, 0, false, 1}},
      {AtWrite(11), {Kind::kBreakAtEntry}},
  };
  const struct {
    const char* tail;
    const char* output;
    const char* trouble;  // what the model must report, or none
  } rows[] = {
      {"", "12FCF6C778", nullptr},
      {"D", "12", "the INT 24h handler changed DOS's memory at E000:"},
      {"E", "12", "the INT 24h handler returned with EDI"},
      {"F", "", "the INT 23h handler returned with FS"},
  };
  for (const auto& row : rows) {
    setup.tail = row.tail;
    const dos::Outcome outcome = dos::Run(dos::Load(Path("DOS_PROBE")), setup);
    EXPECT_EQ(outcome.output, row.output) << row.tail;
    if (row.trouble == nullptr) {
      EXPECT_EQ(outcome.end, dos::Outcome::End::kBreak);
      EXPECT_TRUE(outcome.trouble.empty()) << Troubles(outcome);
    } else {
      EXPECT_NE(Troubles(outcome).find(row.trouble), std::string::npos) << row.tail << ": " << Troubles(outcome);
    }
  }
}

// The probe's first instructions see what DOS sets as DOS sets it and every other part as left over.
TEST(Model, StartsAsDosLeavesIt) {
  for (const StartRow& row : Starts()) {
    dos::Setup setup;
    setup.tail = "S";
    setup.start = row.start;
    const dos::Outcome outcome = dos::Run(dos::Load(Path("DOS_PROBE")), setup);
    ASSERT_EQ(outcome.output.size(), 39u) << row.name << ": " << Troubles(outcome);
    const dos::Start& left = row.start;
    const struct {
      const char* what;
      size_t at, size;
      uint32_t expected;
    } parts[] = {{"EAX, AX DOS's", 0, 4, left.eax & 0xFFFF0000u},
                 {"EBX", 4, 4, left.ebx},
                 {"ECX", 8, 4, left.ecx},
                 {"EDX", 12, 4, left.edx},
                 {"ESI", 16, 4, left.esi},
                 {"EDI", 20, 4, left.edi},
                 {"EBP", 24, 4, left.ebp},
                 {"ESP, SP DOS's", 28, 4, (left.esp & 0xFFFF0000u) | 0xFFFE},
                 {"FS", 32, 2, left.fs},
                 {"GS", 34, 2, left.gs},
                 {"the byte behind the image", 38, 1, left.memory}};
    for (const auto& part : parts) {
      EXPECT_EQ(Little(outcome.output, part.at, part.size), part.expected) << row.name << ": " << part.what;
    }
    // DF and the arithmetic flags as left, IF set as DOS's EXEC sets it.
    EXPECT_EQ(Little(outcome.output, 36, 2) & 0x0ED5u, (left.flags & 0x0CD5u) | 0x0200u) << row.name;
    EXPECT_EQ(Little(outcome.output, 38, 1), left.memory) << row.name;
    EXPECT_TRUE(outcome.trouble.empty()) << row.name << ": " << Troubles(outcome);
  }
}

// FLAGS after POPF of F000h then PUSHF, as each processor shows them, and a coprocessor opcode.
TEST(Model, ProcessorsAsTheyAre) {
  const std::vector<uint8_t> flagsProbe = {
      0xB8, 0x00, 0xF2, 0x50, 0x9D, 0x9C, 0x58, 0x88, 0x26, 0x00, 0x02,  // AH = FLAGS high byte, IF kept
      0xB4, 0x40, 0xBB, 0x01, 0x00, 0xB9, 0x01, 0x00, 0xBA, 0x00, 0x02, 0xCD, 0x21,  // write it
      0xB8, 0x00, 0x4C, 0xCD, 0x21};
  const struct {
    dos::Processor processor;
    char high;
  } rows[] = {{dos::Processor::k8086, '\xF2'}, {dos::Processor::k286, '\x02'}, {dos::Processor::k386, '\x72'}};
  for (const auto& row : rows) {
    dos::Setup setup;
    setup.processor = row.processor;
    const dos::Outcome outcome = dos::Run(flagsProbe, setup);
    EXPECT_EQ(outcome.output, std::string(1, row.high)) << static_cast<int>(row.processor);
    EXPECT_TRUE(outcome.trouble.empty()) << Troubles(outcome);
  }
  const std::vector<uint8_t> fninit = {0xDB, 0xE3, 0xCD, 0x20};
  EXPECT_NE(Troubles(dos::Run(fninit, dos::Setup{})).find("coprocessor"), std::string::npos);
  const std::vector<uint8_t> movzx = {0x66, 0x0F, 0xB7, 0xE4, 0xCD, 0x20};
  dos::Setup on286;
  on286.processor = dos::Processor::k286;
  EXPECT_NE(Troubles(dos::Run(movzx, on286)).find("does not exist"), std::string::npos);
}

// Every case of the table, to a file and to the console, byte for byte, from every start.
TEST(Programs, CaseTable) {
  int ran = 0;
  const std::vector<cases::Case> table = cases::Load(CASES_FILE, "dos");
  for (const StartRow& start : Starts()) {
    for (const cases::Case& c : table) {
      const std::string tail = Tail(c.arguments);
      if (tail.size() > 126) continue;
      for (const bool console : {false, true}) {
        dos::Setup setup;
        setup.tail = tail;
        setup.console = console;
        setup.start = start.start;
        const dos::Outcome outcome = dos::Run(Program(c.program), setup);
        const std::string where = "cases.txt line " + std::to_string(c.line) +
                                  (console ? " on the console, " : " to a file, ") + start.name;
        EXPECT_EQ(outcome.output, cases::Render(c, platform::LineEnd::kCrLf, platform::Drawing::kCodePage437))
            << where;
        EXPECT_EQ(outcome.status, c.status) << where;
        EXPECT_TRUE(outcome.trouble.empty()) << where << ": " << Troubles(outcome);
        ++ran;
      }
    }
  }
  EXPECT_GT(ran, 0);
}

TEST(Programs, TodaysDateWithAxLeftChanged) {
  const struct {
    const char* program;
    const char* tail;
    uint16_t year, month, day;
    const char* expected;
  } rows[] = {
      {"prendiva", "", 2009, 1, 25, "2454857\r\n"},
      {"prendiva", " /set", 2099, 12, 31, "@set datenum_=2488069\r\n"},
      {"selkomar", " /set", 1980, 1, 1,
       "@set dd_=1\r\n@set ddpad_=01\r\n@set mm_=1\r\n@set mmpad_=01\r\n@set yyyy_=1980\r\n"},
  };
  for (const auto& row : rows) {
    dos::Setup setup;
    setup.tail = row.tail;
    setup.year = row.year;
    setup.month = row.month;
    setup.day = row.day;
    const dos::Outcome outcome = dos::Run(Program(row.program), setup);
    EXPECT_EQ(outcome.output, row.expected) << row.program << row.tail;
    EXPECT_TRUE(outcome.trouble.empty()) << Troubles(outcome);
  }
}

TEST(Programs, RefusedBeforeThe386) {
  for (const char* program : {"prendiva", "selkomar"}) {
    for (const dos::Processor processor : {dos::Processor::k8086, dos::Processor::k286}) {
      dos::Setup setup;
      setup.tail = " 25 1 2009";
      setup.processor = processor;
      const dos::Outcome outcome = dos::Run(Program(program), setup);
      EXPECT_EQ(outcome.output, "Needs an 80386 or later\r\n") << program;
      EXPECT_EQ(outcome.status, NEEDS_386_STATUS) << program;
      EXPECT_TRUE(outcome.trouble.empty()) << program << ": " << Troubles(outcome);
    }
  }
}

// The first, a middle and the last of count calls.
std::set<int> FirstMiddleLast(size_t count) {
  const int last = static_cast<int>(count) - 1;
  return count == 0 ? std::set<int>{} : std::set<int>{0, last / 2, last};
}

// What a run must show after a fault at a write: the output before that write, and then, for a
// failed write, the run-time error line with its number.
struct Expectation {
  int status;
  enum { kPrefixThenErrorLine, kPrefix } output;
};

struct FaultRow {
  const char* name;
  Fault fault;
  Fault next;  // at the write after it: after a failed write, the run-time error line's own
  bool onConsoleOnly;
  Expectation expected;
};

TEST(Programs, FaultsAtTheFirstAMiddleAndTheLastCall) {
  const Fault secondBreak{Kind::kBreakAtEntry, 0, 0, false, 0, 2};
  const FaultRow rows[] = {
      {"write error 5, access denied", {Kind::kError, 5}, {}, false, {5, Expectation::kPrefixThenErrorLine}},
      {"short write, a full disk", {Kind::kShortWrite}, {}, false, {101, Expectation::kPrefixThenErrorLine}},
      {"critical error, every answer allowed",
       {Kind::kCriticalError, 2, dos::kAllowFail | dos::kAllowRetry | dos::kAllowIgnore}, {}, false,
       {152, Expectation::kPrefixThenErrorLine}},
      {"critical error, only ignore allowed", {Kind::kCriticalError, 0, dos::kAllowIgnore}, {}, false,
       {150, Expectation::kPrefixThenErrorLine}},
      {"critical error, retry and ignore allowed, not fail",
       {Kind::kCriticalError, 2, dos::kAllowRetry | dos::kAllowIgnore}, {}, false,
       {152, Expectation::kPrefixThenErrorLine}},
      {"critical error, fail and retry allowed, not ignore",
       {Kind::kCriticalError, 4, dos::kAllowFail | dos::kAllowRetry}, {}, false,
       {154, Expectation::kPrefixThenErrorLine}},
      {"critical error before DOS 3.1", {Kind::kCriticalError, 12, 0, true}, {}, false,
       {162, Expectation::kPrefixThenErrorLine}},
      // The first break waits for the write, which DOS makes again after its IRET; the second ends
      // the run there, what is held dropped.
      {"a second break at the entry made again", secondBreak, {}, false, {255, Expectation::kPrefix}},
      {"two breaks at the run-time error line's write", {Kind::kError, 5}, secondBreak, false,
       {5, Expectation::kPrefixThenErrorLine}},
      {"break part-way on the console", {Kind::kBreakPartWay, 0, 0, false, 1}, {}, true, {255, Expectation::kPrefix}},
  };
  const struct {
    const char* program;
    const char* tail;
    dos::Processor processor;
  } runs[] = {{"prendiva", " 25 1 2009 /set", dos::Processor::k386}, {"prendiva", " /?", dos::Processor::k386},
              {"prendiva", "", dos::Processor::k386},                {"selkomar", " 2454857 /set", dos::Processor::k386},
              {"selkomar", " /x", dos::Processor::k386},             {"selkomar", " /set", dos::Processor::k386},
              {"prendiva", " 25 1 2009", dos::Processor::k286}};
  // The place relative to the image: segment 0000, whatever segment DOS loaded it at (here 1000h).
  const std::regex errorLine("Runtime error [0-9]{3} at 0000:[0-9A-F]{4}\\.\r\n");
  for (const auto& run : runs) {
    for (const bool console : {false, true}) {
      dos::Setup setup;
      setup.tail = run.tail;
      setup.console = console;
      setup.processor = run.processor;
      const std::string named = std::string(run.program) + run.tail + (console ? " on the console, " : " to a file, ");
      const dos::Outcome normal = dos::Run(Program(run.program), setup);
      ASSERT_TRUE(normal.trouble.empty()) << Troubles(normal);
      // A console shows each write at once; a file's output is held and goes in the last writes.
      const bool held = !console;

      // INT 23h at the entry of each kind of call: 255 and what went before it, held output passed on
      // whole. Before the program's own handler is in place, DOS's ends the run. At the entry of the
      // program's own end (4Ch), its last write done, the break changes nothing: the handler returns
      // and DOS makes the call again, with the program's status.
      for (const auto& [function, starts] : normal.calls) {
        for (const int number : FirstMiddleLast(starts.size())) {
          char call[32];
          snprintf(call, sizeof call, "%02Xh call %d", function, number);
          const std::string where = named + "break at the entry of function " + call;
          setup.faults = {{dos::Call{function, number}, {Kind::kBreakAtEntry}}};
          const dos::Outcome outcome = dos::Run(Program(run.program), setup);
          EXPECT_TRUE(outcome.trouble.empty()) << where << ": " << Troubles(outcome);
          const bool dosEnds = run.processor != dos::Processor::k386 || (function == 0x25 && number == 0);
          const bool ownEnd = function == 0x4C && !dosEnds;
          EXPECT_EQ(outcome.end, dosEnds ? dos::Outcome::End::kBreak : dos::Outcome::End::kExit) << where;
          EXPECT_EQ(outcome.status, dosEnds ? -1 : ownEnd ? normal.status : 255) << where;
          const bool whole = (held && function == dos::kWrite && !dosEnds) || ownEnd;
          EXPECT_EQ(outcome.output, whole ? normal.output : normal.output.substr(0, starts[static_cast<size_t>(number)]))
              << where;
        }
      }

      const auto found = normal.calls.find(dos::kWrite);
      if (found == normal.calls.end()) continue;
      const std::vector<size_t>& writeStarts = found->second;
      const int last = static_cast<int>(writeStarts.size()) - 1;
      for (const int write : FirstMiddleLast(writeStarts.size())) {
        for (const FaultRow& row : rows) {
          if (row.onConsoleOnly && !console) continue;
          const std::string where = named + row.name + " at write " + std::to_string(write);
          setup.faults = {{AtWrite(write), row.fault}, {AtWrite(write + 1), row.next}};
          const dos::Outcome outcome = dos::Run(Program(run.program), setup);
          EXPECT_TRUE(outcome.trouble.empty()) << where << ": " << Troubles(outcome);
          const int status = row.expected.status;
          EXPECT_EQ(outcome.status, status) << where;
          const size_t start = writeStarts[static_cast<size_t>(write)];
          const size_t end = write == last ? normal.output.size() : writeStarts[static_cast<size_t>(write) + 1];
          // What the device took of the faulty write itself.
          const size_t taken = row.fault.kind == Kind::kShortWrite ? end - start - 1 : row.fault.bytes;
          const std::string before = normal.output.substr(0, start + taken);
          if (row.expected.output == Expectation::kPrefix) {
            EXPECT_EQ(outcome.output, before) << where;
            continue;
          }
          ASSERT_GE(outcome.output.size(), before.size()) << where;
          EXPECT_EQ(outcome.output.substr(0, before.size()), before) << where;
          EXPECT_TRUE(std::regex_match(outcome.output.substr(before.size()), errorLine))
              << where << ": " << outcome.output.substr(before.size());
          EXPECT_EQ(outcome.output.substr(before.size(), 17), "Runtime error " + std::to_string(1000 + status).substr(1))
              << where;
        }
      }
    }
  }
}

}  // namespace
