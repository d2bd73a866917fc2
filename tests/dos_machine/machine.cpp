// The model PC and its DOS on the Unicorn engine: INT 21h is answered here, on the host; INT 23h and
// INT 24h go into the program's own handlers, which return into a few bytes of the model's code.
#include "tests/dos_machine/machine.h"

#include <stdio.h>
#include <unicorn/unicorn.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>

namespace dos {
namespace {

constexpr uint16_t kPsp = 0x1000;       // the program's segment
constexpr uint16_t kDosCode = 0xF000;   // the model's own code, each an INT the host takes
constexpr uint16_t kAfterBreakHandler = 0x00;     // INT E1h: the program's INT 23h handler returned
constexpr uint16_t kAfterCriticalHandler = 0x02;  // INT E2h: its INT 24h handler returned
constexpr uint16_t kDefaultBreakHandler = 0x04;   // INT E3h: DOS's own INT 23h ends the program
constexpr uint16_t kDefaultCriticalHandler = 0x06;  // INT E4h: DOS's own INT 24h aborts
// DOS's own data, above the program's memory (its PSP says that ends at A000h), so that a slip
// through DOS's DS cannot land in the program's own; it holds the header of drive C:'s driver.
constexpr uint16_t kDosData = 0xE000;
constexpr uint16_t kDeviceHeader = 0x0100;
constexpr uint16_t kFailOnInt24 = 0x53;  // the error code of a call whose critical error was failed
constexpr uint64_t kInstructionLimit = 50'000'000;

// Every register a handler must give back, whole.
enum Register { kEax, kEbx, kEcx, kEdx, kEsi, kEdi, kEbp, kEsp, kDs, kEs, kFs, kGs, kSs, kEflags, kRegisterCount };
const struct {
  int id;
  const char* name;
} kRegisters[kRegisterCount] = {
    {UC_X86_REG_EAX, "EAX"}, {UC_X86_REG_EBX, "EBX"}, {UC_X86_REG_ECX, "ECX"}, {UC_X86_REG_EDX, "EDX"},
    {UC_X86_REG_ESI, "ESI"}, {UC_X86_REG_EDI, "EDI"}, {UC_X86_REG_EBP, "EBP"}, {UC_X86_REG_ESP, "ESP"},
    {UC_X86_REG_DS, "DS"},   {UC_X86_REG_ES, "ES"},   {UC_X86_REG_FS, "FS"},   {UC_X86_REG_GS, "GS"},
    {UC_X86_REG_SS, "SS"},   {UC_X86_REG_EFLAGS, "FLAGS"}};

struct Registers {
  uint32_t value[kRegisterCount];
};

std::string Hex(uint32_t value, int digits) {
  char text[16];
  snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// The registers that differ, "EAX 00004000 -> 00014000, ...", those in `free` left out.
std::string Changes(const Registers& before, const Registers& now, std::initializer_list<Register> free) {
  std::string changes;
  for (int r = 0; r < kRegisterCount; ++r) {
    if (before.value[r] == now.value[r] || std::find(free.begin(), free.end(), r) != free.end()) continue;
    const int digits = r >= kDs && r <= kSs ? 4 : 8;
    changes += std::string(changes.empty() ? "" : ", ") + kRegisters[r].name + " " + Hex(before.value[r], digits) +
               " -> " + Hex(now.value[r], digits);
  }
  return changes;
}

class Machine {
 public:
  Machine(const std::vector<uint8_t>& image, const Setup& setup) : setup_(setup) {
    uc_open(UC_ARCH_X86, UC_MODE_16, &uc_);
    uc_mem_map(uc_, 0, 0x100000, UC_PROT_ALL);
    for (int vector = 0; vector < 256; ++vector) SetVector(vector, kDosCode, 0x10);
    SetVector(0x23, kDosCode, kDefaultBreakHandler);
    SetVector(0x24, kDosCode, kDefaultCriticalHandler);
    const uint8_t dosCode[] = {0xCD, 0xE1, 0xCD, 0xE2, 0xCD, 0xE3, 0xCD, 0xE4};
    uc_mem_write(uc_, Linear(kDosCode, 0), dosCode, sizeof dosCode);
    const uint8_t unexpected[] = {0xCD, 0xE5};
    uc_mem_write(uc_, Linear(kDosCode, 0x10), unexpected, sizeof unexpected);
    // DOS's data: no byte of it zero, so that a stray write of anything shows; in it a block device's
    // header: no next driver, its attributes, strategy and interrupt entries, one unit.
    dosData_.resize(0x10000);
    for (size_t i = 0; i < dosData_.size(); ++i) dosData_[i] = static_cast<uint8_t>(0x80 | (i * 37 >> 3));
    const uint8_t header[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x42, 0x08, 0x20, 0x01, 0x30, 0x01, 0x01};
    std::copy(std::begin(header), std::end(header), dosData_.begin() + kDeviceHeader);
    uc_mem_write(uc_, Linear(kDosData, 0), dosData_.data(), dosData_.size());
    // The PSP: INT 20h at its start, the top of memory, the command tail closed by CR.
    const uint8_t int20[] = {0xCD, 0x20, 0x00, 0xA0};
    uc_mem_write(uc_, Linear(kPsp, 0), int20, sizeof int20);
    const std::string tail = setup.tail.substr(0, 126);
    const uint8_t length = static_cast<uint8_t>(tail.size());
    uc_mem_write(uc_, Linear(kPsp, 0x80), &length, 1);
    uc_mem_write(uc_, Linear(kPsp, 0x81), (tail + "\r").data(), tail.size() + 1);
    uc_mem_write(uc_, Linear(kPsp, 0x100), image.data(), image.size());
    SetStart(setup.start, static_cast<uint16_t>(0x100 + image.size()));
    uc_hook hook;
    uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(OnInterrupt), this, 1, 0);
    uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(OnInstruction), this, 1, 0);
  }

  ~Machine() { uc_close(uc_); }

  Outcome Run() {
    const uc_err error = uc_emu_start(uc_, Linear(kPsp, 0x100), 0xFFFFFFFF, 0, kInstructionLimit);
    if (error != UC_ERR_OK && outcome_.end == Outcome::End::kNone) {
      Trouble(std::string("the processor stopped: ") + uc_strerror(error));
    } else if (outcome_.end == Outcome::End::kNone && outcome_.trouble.empty()) {
      Trouble("still running after " + std::to_string(kInstructionLimit) + " instructions");
    }
    return outcome_;
  }

 private:
  // A call of the program's INT 23h or INT 24h handler that has not returned yet.
  struct HandlerCall {
    uint16_t cs, ip;  // the INT 21h instruction
    Call call;
    Fault fault;
    Registers atCall;   // as the program made the INT 21h call
    Registers atEntry;  // as the INT 24h handler was entered
  };

  // The registers and memory at the start: what DOS sets as DOS sets it, the rest from `start`.
  void SetStart(const Start& start, uint16_t imageEnd) {
    const std::vector<uint8_t> behind(0xFFFEu - imageEnd, static_cast<uint8_t>(start.memory));
    uc_mem_write(uc_, Linear(kPsp, imageEnd), behind.data(), behind.size());
    WriteWord(Linear(kPsp, 0xFFFE), 0);
    constexpr uint32_t kArithmeticAndDirection = 0x0CD5, kInterrupt = 0x0200, kAlwaysSet = 0x0002;
    const struct {
      int id;
      uint32_t value;
    } registers[] = {
        {UC_X86_REG_EAX, start.eax & 0xFFFF0000u},  // AX 0000h: no drive named, or a valid one
        {UC_X86_REG_EBX, start.ebx},
        {UC_X86_REG_ECX, start.ecx},
        {UC_X86_REG_EDX, start.edx},
        {UC_X86_REG_ESI, start.esi},
        {UC_X86_REG_EDI, start.edi},
        {UC_X86_REG_EBP, start.ebp},
        {UC_X86_REG_ESP, (start.esp & 0xFFFF0000u) | 0xFFFE},
        {UC_X86_REG_CS, kPsp},
        {UC_X86_REG_DS, kPsp},
        {UC_X86_REG_ES, kPsp},
        {UC_X86_REG_SS, kPsp},
        {UC_X86_REG_FS, start.fs & 0xFFFF},
        {UC_X86_REG_GS, start.gs & 0xFFFF},
        {UC_X86_REG_EFLAGS, (start.flags & kArithmeticAndDirection) | kInterrupt | kAlwaysSet},
    };
    for (const auto& r : registers) {
      uint64_t value = r.value;
      uc_reg_write(uc_, r.id, &value);
    }
  }

  static void OnInterrupt(uc_engine*, uint32_t number, void* machine) {
    static_cast<Machine*>(machine)->Interrupt(number);
  }
  static void OnInstruction(uc_engine*, uint64_t address, uint32_t, void* machine) {
    static_cast<Machine*>(machine)->Instruction(static_cast<uint32_t>(address));
  }

  static uint32_t Linear(uint16_t segment, uint16_t offset) { return uint32_t{segment} * 16 + offset; }

  uint16_t Get(int id) {
    uint64_t value = 0;
    uc_reg_read(uc_, id, &value);
    return static_cast<uint16_t>(value);
  }
  void Set(int id, uint16_t value) {
    uint64_t wide = value;
    uc_reg_write(uc_, id, &wide);
  }
  uint8_t ReadByte(uint32_t address) {
    uint8_t byte = 0;
    uc_mem_read(uc_, address, &byte, 1);
    return byte;
  }
  uint16_t ReadWord(uint32_t address) { return static_cast<uint16_t>(ReadByte(address) | ReadByte(address + 1) << 8); }
  void WriteWord(uint32_t address, uint16_t value) {
    const uint8_t bytes[] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    uc_mem_write(uc_, address, bytes, 2);
  }
  void SetVector(int vector, uint16_t segment, uint16_t offset) {
    WriteWord(static_cast<uint32_t>(vector) * 4, offset);
    WriteWord(static_cast<uint32_t>(vector) * 4 + 2, segment);
  }
  Registers Save() {
    Registers r;
    for (int i = 0; i < kRegisterCount; ++i) {
      uint64_t value = 0;
      uc_reg_read(uc_, kRegisters[i].id, &value);
      r.value[i] = static_cast<uint32_t>(value);
    }
    return r;
  }
  void Restore(const Registers& r) {
    for (int i = 0; i < kRegisterCount; ++i) {
      uint64_t value = r.value[i];
      uc_reg_write(uc_, kRegisters[i].id, &value);
    }
  }
  void SetCarry(bool carry) {
    const uint16_t flags = Get(UC_X86_REG_FLAGS);
    Set(UC_X86_REG_FLAGS, static_cast<uint16_t>(carry ? flags | 1 : flags & ~1));
  }
  void Jump(uint16_t segment, uint16_t offset) {
    Set(UC_X86_REG_CS, segment);
    Set(UC_X86_REG_IP, offset);
  }
  void Push(uint16_t value) {
    const uint16_t sp = static_cast<uint16_t>(Get(UC_X86_REG_SP) - 2);
    Set(UC_X86_REG_SP, sp);
    WriteWord(Linear(Get(UC_X86_REG_SS), sp), value);
  }
  std::string Where() { return Hex(Get(UC_X86_REG_CS), 4) + ":" + Hex(Get(UC_X86_REG_IP), 4); }

  void Trouble(const std::string& what) {
    outcome_.trouble.push_back(what);
    uc_emu_stop(uc_);
  }
  void End(Outcome::End how, int status) {
    CheckDosData("the run");
    outcome_.end = how;
    outcome_.status = status;
    uc_emu_stop(uc_);
  }

  // DOS's data is DOS's: a handler that wrote through the DS or ES it was given changed it.
  bool CheckDosData(const std::string& who) {
    std::vector<uint8_t> now(dosData_.size());
    uc_mem_read(uc_, Linear(kDosData, 0), now.data(), now.size());
    const auto differs = std::mismatch(dosData_.begin(), dosData_.end(), now.begin());
    if (differs.first == dosData_.end()) return true;
    Trouble(who + " changed DOS's memory at " + Hex(kDosData, 4) + ":" +
            Hex(static_cast<uint32_t>(differs.first - dosData_.begin()), 4));
    return false;
  }

  // Every instruction: none of the coprocessor's, and on an older processor none it lacks; its
  // PUSHF shows the FLAGS bits 12 to 15 as that processor has them.
  void Instruction(uint32_t address) {
    if (pushfDone_) {
      pushfDone_ = false;
      const uint32_t top = Linear(Get(UC_X86_REG_SS), Get(UC_X86_REG_SP));
      const uint16_t flags = ReadWord(top);
      WriteWord(top, setup_.processor == Processor::k8086 ? flags | 0xF000 : flags & 0x0FFF);
    }
    uint32_t at = address;
    bool prefix386 = false;
    for (uint8_t byte = ReadByte(at);; byte = ReadByte(++at)) {
      if (byte == 0x66 || byte == 0x67 || byte == 0x64 || byte == 0x65) {
        prefix386 = true;
      } else if (!(byte == 0x26 || byte == 0x2E || byte == 0x36 || byte == 0x3E || byte == 0xF0 || byte == 0xF2 ||
                   byte == 0xF3)) {
        break;
      }
    }
    const uint8_t opcode = ReadByte(at);
    if (opcode >= 0xD8 && opcode <= 0xDF) {
      Trouble("coprocessor instruction at " + Where() + ": this PC has none, INT 7 would never end");
      return;
    }
    if (setup_.processor == Processor::k386) return;
    const bool only186 = (opcode >= 0x60 && opcode <= 0x62) || (opcode >= 0x68 && opcode <= 0x6F) || opcode == 0xC0 ||
                         opcode == 0xC1 || opcode == 0xC8 || opcode == 0xC9;
    const bool only286 = opcode == 0x0F && ReadByte(at + 1) <= 0x06;
    if (prefix386 || (opcode == 0x0F && !only286) ||
        (setup_.processor == Processor::k8086 && (only186 || only286))) {
      Trouble("instruction " + Hex(opcode, 2) + " at " + Where() + " does not exist on this processor");
      return;
    }
    if (opcode == 0x9C) pushfDone_ = true;
  }

  void Interrupt(uint32_t number) {
    switch (number) {
      case 0x20: End(Outcome::End::kExit, 0); break;
      case 0x21: Dos(); break;
      case 0xE1: AfterBreakHandler(); break;
      case 0xE2: AfterCriticalHandler(); break;
      case 0xE3: End(Outcome::End::kBreak, -1); break;
      case 0xE4: End(Outcome::End::kCriticalAbort, -1); break;
      default: Trouble("INT " + Hex(number, 2) + " at " + Where()); break;
    }
  }

  void Dos() {
    const uint16_t ax = Get(UC_X86_REG_AX);
    const uint8_t function = static_cast<uint8_t>(ax >> 8);
    // DOS starts the program with interrupts on; with them off the PC's clock and keyboard stand still.
    // Only the handlers that DOS issues as interrupts run with them off, and a call DOS makes again
    // after a handler is DOS's own.
    if (handlers_.empty() && !again_ && (Get(UC_X86_REG_FLAGS) & 0x0200) == 0) {
      Trouble("INT 21h function " + Hex(function, 2) + " with interrupts off at " + Where());
    }
    std::vector<size_t>& starts = outcome_.calls[function];
    Call call{function, static_cast<int>(starts.size())};
    if (again_) {
      call = againCall_;
      again_ = false;
      if (call.function != function) return Trouble("the call made again is " + Hex(function, 2) + ", not " +
                                                    Hex(call.function, 2));
    } else {
      starts.push_back(outcome_.output.size());
    }
    Fault fault;
    const auto planned = setup_.faults.find(call);
    if (planned != setup_.faults.end() &&
        fired_[call] < (planned->second.kind == Fault::Kind::kBreakAtEntry ? planned->second.times : 1)) {
      fault = planned->second;
      ++fired_[call];
    }
    if (fault.kind == Fault::Kind::kBreakAtEntry) return IssueBreak(call);
    if (fault.kind != Fault::Kind::kNone && function != kWrite) {
      return Trouble("a write's fault at function " + Hex(function, 2));
    }
    switch (function) {
      case 0x09: {  // write a text up to "$"
        uint32_t at = Linear(Get(UC_X86_REG_DS), Get(UC_X86_REG_DX));
        for (char c; (c = static_cast<char>(ReadByte(at))) != '$'; ++at) outcome_.output += c;
        Set(UC_X86_REG_AX, static_cast<uint16_t>((ax & 0xFF00) | '$'));
        break;
      }
      case 0x25:
        SetVector(ax & 0xFF, Get(UC_X86_REG_DS), Get(UC_X86_REG_DX));
        break;
      case 0x2A:  // the date; AL is the weekday, AH left changed
        Set(UC_X86_REG_CX, setup_.year);
        Set(UC_X86_REG_DX, static_cast<uint16_t>(setup_.month << 8 | setup_.day));
        Set(UC_X86_REG_AX, 0xA503);
        break;
      case 0x44:
        if ((ax & 0xFF) != 0 || Get(UC_X86_REG_BX) != 1) {
          Trouble("IOCTL " + Hex(ax, 4) + " at " + Where());
          break;
        }
        // CON: a character device (bit 7), standard input and output, special. A file on C: (drive
        // 2) as DOS shows one freshly opened: bit 6, not yet written. AX is left changed.
        Set(UC_X86_REG_DX, setup_.console ? 0x80D3 : 0x0042);
        Set(UC_X86_REG_AX, 0x5A5A);
        SetCarry(false);
        break;
      case kWrite: Write(call, fault); break;
      case 0x4C: End(Outcome::End::kExit, ax & 0xFF); break;
      default: Trouble("INT 21h function " + Hex(function, 2) + " at " + Where()); break;
    }
  }

  void Write(const Call& call, const Fault& fault) {
    const uint16_t count = Get(UC_X86_REG_CX);
    if (Get(UC_X86_REG_BX) != 1) return Trouble("a write to handle " + std::to_string(Get(UC_X86_REG_BX)));
    if (count == 0) {
      // DOS would cut a file at its pointer here.
      outcome_.trouble.push_back("a 0-byte write at " + Where());
      Set(UC_X86_REG_AX, 0);
      return SetCarry(false);
    }
    const uint32_t bytes = Linear(Get(UC_X86_REG_DS), Get(UC_X86_REG_DX));
    const auto deliver = [&](uint16_t n) {
      for (uint16_t i = 0; i < n; ++i) outcome_.output += static_cast<char>(ReadByte(bytes + i));
    };
    switch (fault.kind) {
      case Fault::Kind::kNone:
      case Fault::Kind::kBreakAtEntry:
        deliver(count);
        Set(UC_X86_REG_AX, count);
        return SetCarry(false);
      case Fault::Kind::kError:
        Set(UC_X86_REG_AX, fault.code);
        return SetCarry(true);
      case Fault::Kind::kShortWrite:
        deliver(static_cast<uint16_t>(count - 1));
        Set(UC_X86_REG_AX, static_cast<uint16_t>(count - 1));
        return SetCarry(false);
      case Fault::Kind::kBreakPartWay:
        deliver(fault.bytes);
        return IssueBreak(call);
      case Fault::Kind::kCriticalError:
        return IssueCriticalError(call, fault);
    }
  }

  // DOS calls the handler as an interrupt, with the caller's registers, on the caller's stack.
  void EnterHandler(int vector, uint16_t returnOffset, const Call& call, const Fault& fault) {
    HandlerCall handler;
    handler.cs = Get(UC_X86_REG_CS);
    handler.ip = static_cast<uint16_t>(Get(UC_X86_REG_IP) - 2);
    handler.call = call;
    handler.fault = fault;
    handler.atCall = Save();
    const uint16_t flags = Get(UC_X86_REG_FLAGS);
    Push(flags);
    Push(kDosCode);
    Push(returnOffset);
    Set(UC_X86_REG_FLAGS, flags & ~0x0300);  // as INT leaves them: TF and IF clear
    Jump(ReadWord(static_cast<uint32_t>(vector) * 4 + 2), ReadWord(static_cast<uint32_t>(vector) * 4));
    handlers_.push_back(handler);
  }

  // The handler that has just returned into DOS, or none when DOS called none.
  bool Returned(int vector, HandlerCall* handler) {
    if (handlers_.empty()) {
      Trouble("a return into DOS's INT " + Hex(static_cast<uint32_t>(vector), 2) + " path that DOS never took");
      return false;
    }
    *handler = handlers_.back();
    handlers_.pop_back();
    return true;
  }

  void IssueBreak(const Call& call) { EnterHandler(0x23, kAfterBreakHandler, call, Fault{}); }

  // IRET, or RETF with CF clear: the call is made again, so every register must be as it came.
  // RETF with CF set: the program is ended.
  void AfterBreakHandler() {
    HandlerCall handler;
    if (!Returned(0x23, &handler)) return;
    const uint16_t spBefore = static_cast<uint16_t>(handler.atCall.value[kEsp]);
    const uint16_t sp = Get(UC_X86_REG_SP);
    const bool iret = sp == spBefore;
    if (!iret) {
      if (sp != static_cast<uint16_t>(spBefore - 2)) return Trouble("the INT 23h handler returned with SP " + Hex(sp, 4));
      if (Get(UC_X86_REG_FLAGS) & 1) return End(Outcome::End::kBreak, -1);
      Set(UC_X86_REG_SP, spBefore);
    }
    if (!CheckDosData("the INT 23h handler")) return;
    // After RETF the flags are the handler's own.
    const std::string changes = iret ? Changes(handler.atCall, Save(), {}) : Changes(handler.atCall, Save(), {kEflags});
    if (!changes.empty()) return Trouble("the INT 23h handler returned with " + changes);
    again_ = true;
    againCall_ = handler.call;
    // DOS makes the call again on the caller's own interrupt frame, so its flags come back with it.
    Set(UC_X86_REG_EFLAGS, static_cast<uint32_t>(handler.atCall.value[kEflags]));
    Jump(handler.cs, handler.ip);
  }

  void IssueCriticalError(const Call& call, const Fault& fault) {
    EnterHandler(0x24, kAfterCriticalHandler, call, fault);
    // AH: a write, and the answers allowed; AL the drive; DI the device's error code; BP:SI the
    // device; DS and ES DOS's own.
    Set(UC_X86_REG_AX, static_cast<uint16_t>(((fault.before31 ? 0 : fault.allowed) << 8) | 0x0100 | 0x02));
    Set(UC_X86_REG_DI, static_cast<uint16_t>(0x7F00 | fault.code));
    Set(UC_X86_REG_BP, kDosData);
    Set(UC_X86_REG_SI, kDeviceHeader);
    Set(UC_X86_REG_DS, kDosData);
    Set(UC_X86_REG_ES, kDosData);
    handlers_.back().atEntry = Save();
  }

  // The answer in AL, turned into what DOS does with it (see machine.h).
  void AfterCriticalHandler() {
    HandlerCall handler;
    if (!Returned(0x24, &handler)) return;
    const Registers now = Save();
    const uint16_t sp = static_cast<uint16_t>(now.value[kEsp]);
    if (sp != static_cast<uint16_t>(handler.atCall.value[kEsp])) {
      return Trouble("the INT 24h handler returned with SP " + Hex(sp, 4));
    }
    if (!CheckDosData("the INT 24h handler")) return;
    // What IRET gives back, and AL the answer.
    Registers expected = handler.atEntry;
    expected.value[kEsp] = handler.atCall.value[kEsp];
    expected.value[kEflags] = handler.atCall.value[kEflags];
    expected.value[kEax] = (expected.value[kEax] & ~0xFFu) | (now.value[kEax] & 0xFF);
    const std::string changes = Changes(expected, now, {});
    if (!changes.empty()) return Trouble("the INT 24h handler returned with " + changes);
    const Fault& fault = handler.fault;
    const bool ignore = fault.before31 || (fault.allowed & kAllowIgnore);
    const bool retry = fault.before31 || (fault.allowed & kAllowRetry);
    const bool fail = !fault.before31 && (fault.allowed & kAllowFail);
    int answer = now.value[kEax] & 0xFF;
    if (answer > 3) return Trouble("INT 24h answered " + std::to_string(answer));
    if ((answer == 0 && !ignore) || (answer == 1 && !retry)) answer = 3;
    if (answer == 3 && !fail) answer = 2;
    Restore(handler.atCall);
    switch (answer) {
      case 0:  // as if the write had gone
        Set(UC_X86_REG_AX, static_cast<uint16_t>(handler.atCall.value[kEcx]));
        SetCarry(false);
        return Jump(handler.cs, static_cast<uint16_t>(handler.ip + 2));
      case 1:
        again_ = true;
        againCall_ = handler.call;
        return Jump(handler.cs, handler.ip);
      case 2:
        return End(Outcome::End::kCriticalAbort, -1);
      default:
        Set(UC_X86_REG_AX, kFailOnInt24);
        SetCarry(true);
        return Jump(handler.cs, static_cast<uint16_t>(handler.ip + 2));
    }
  }

  uc_engine* uc_ = nullptr;
  const Setup& setup_;
  Outcome outcome_;
  std::vector<uint8_t> dosData_;  // DOS's data as it must stay
  std::map<Call, int> fired_;     // how often each planned fault has come
  bool again_ = false;            // the next call is this one made again
  Call againCall_;
  bool pushfDone_ = false;
  std::vector<HandlerCall> handlers_;
};

}  // namespace

// EAX to ESP, FS, GS, FLAGS, the memory: as a 32-bit program or an extender run before may leave them
// (FS at the BIOS's extended data, GS at its data area).
const Start kLeftOver = {0x7E5A1234, 0x0041C0DE, 0x0002FFFF, 0x80000001, 0x00123456, 0x0010FFF0, 0x0003F7C4,
                         0x0013F000, 0x9FC0,     0x0040,     0x0CD5,     0xA5};

Outcome Run(const std::vector<uint8_t>& image, const Setup& setup) {
  // A file that is not there would otherwise run the zeroed memory up to the instruction limit.
  if (!image.empty() && image.size() <= 0xFEFE - 0x100) return Machine(image, setup).Run();
  Outcome outcome;
  outcome.trouble.push_back(image.empty() ? "no program to run" : "a .COM too large for its segment");
  return outcome;
}

std::vector<uint8_t> Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace dos
