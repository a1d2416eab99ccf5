/*
 * Runs the program's real-mode code in the Unicorn engine over the machine's own memory buffer.
 * run() starts the engine at CS:IP and starts it again after each cut, calling the tick handler in
 * between. Hooks carry int, in, out and instructions the engine rejects back into this class,
 * where on_interrupt() chooses between the board and the program's own handler. The engine calls
 * the hooks from C, so they keep an exception in error_ and stop the engine, and run() throws it
 * again.
 */
#include "hardware/cpu.h"

#include <unicorn/unicorn.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "machine.h"

namespace emu {

namespace {

constexpr uint32_t kMapped = 0x110000;     // 1 MiB and the 64 KB above, in whole pages
constexpr uint32_t kShared = 0x10F000;     // the part that is the machine's memory
constexpr uint32_t kNoCodeStart = 0xA0000;  // video memory and the adapter's ROM:
constexpr uint32_t kNoCodeEnd = 0xF0000;    // never code here
// The PC timer at its full divisor: 65536 / 1193182 Hz is 54.925 ms, about 18.2 ticks a second.
constexpr uint32_t kTickMicroseconds = 54925;

int uc_register(Reg reg) {
  switch (reg) {
    case Reg::ax: return UC_X86_REG_AX;
    case Reg::bx: return UC_X86_REG_BX;
    case Reg::cx: return UC_X86_REG_CX;
    case Reg::dx: return UC_X86_REG_DX;
    case Reg::si: return UC_X86_REG_SI;
    case Reg::di: return UC_X86_REG_DI;
    case Reg::bp: return UC_X86_REG_BP;
    case Reg::sp: return UC_X86_REG_SP;
    case Reg::ip: return UC_X86_REG_IP;
    case Reg::flags: return UC_X86_REG_FLAGS;
    case Reg::cs: return UC_X86_REG_CS;
    case Reg::ds: return UC_X86_REG_DS;
    case Reg::es: return UC_X86_REG_ES;
    case Reg::ss: return UC_X86_REG_SS;
    case Reg::fs: return UC_X86_REG_FS;
    case Reg::gs: return UC_X86_REG_GS;
  }
  return UC_X86_REG_INVALID;
}

int uc_register32(Reg reg) {
  switch (reg) {
    case Reg::ax: return UC_X86_REG_EAX;
    case Reg::bx: return UC_X86_REG_EBX;
    case Reg::cx: return UC_X86_REG_ECX;
    case Reg::dx: return UC_X86_REG_EDX;
    case Reg::si: return UC_X86_REG_ESI;
    case Reg::di: return UC_X86_REG_EDI;
    case Reg::bp: return UC_X86_REG_EBP;
    case Reg::sp: return UC_X86_REG_ESP;
    default: return uc_register(reg);
  }
}

void check(uc_err error, const char* what) {
  if (error != UC_ERR_OK) {
    throw std::runtime_error(std::string("the processor cannot ") + what + ": " +
                             uc_strerror(error));
  }
}

}  // namespace

Cpu::Cpu(Machine& machine, InterruptBoard& board) : machine_(machine), board_(board) {
  check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "start");
  // The destructor does not run when a constructor throws, so the engine is closed here.
  try {
    // The engine works directly on the machine's buffer, so host and program see each other's
    // writes without copying. The buffer must stay in place until uc_close().
    check(uc_mem_map_ptr(uc_, 0, kShared, UC_PROT_ALL, machine.memory.data()), "map memory");
    // Mappings take whole 4 KB pages and the machine's memory ends inside one, at 10FFF0h. The
    // page from 10F000h is therefore the engine's own storage, readable and writable but without
    // code.
    check(uc_mem_map(uc_, kShared, kMapped - kShared, UC_PROT_READ | UC_PROT_WRITE),
          "map high memory");
    // Without the execute right a jump into this range ends the engine with UC_ERR_FETCH_PROT,
    // which run() reports. The range stops at F0000h, where the stubs begin.
    check(uc_mem_protect(uc_, kNoCodeStart, kNoCodeEnd - kNoCodeStart,
                         UC_PROT_READ | UC_PROT_WRITE),
          "protect video memory");
    uc_hook hook;
    // A begin of 1 above an end of 0 makes the hook hold for all addresses.
    check(uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&Cpu::on_interrupt),
                      this, 1, 0),
          "hook interrupts");
    check(uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&Cpu::on_in), this, 1, 0,
                      UC_X86_INS_IN),
          "hook in");
    check(uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&Cpu::on_out), this, 1,
                      0, UC_X86_INS_OUT),
          "hook out");
    check(uc_hook_add(uc_, &hook, UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(&Cpu::on_invalid),
                      this, 1, 0),
          "hook invalid instructions");
  } catch (...) {
    uc_close(uc_);
    throw;
  }
  reset_vectors();
}

Cpu::~Cpu() { uc_close(uc_); }

// A vector's table entry and its stub both lie at vector * 4, in segments 0 and F000h. For vector
// 21h the entry at 0000:0084 holds F000:0084, and the bytes there are CD 21 CF 90.
void Cpu::reset_vectors() {
  Memory& m = machine_.memory;
  for (unsigned vector = 0; vector < 256; ++vector) {
    const uint16_t stub = stub_offset(static_cast<uint8_t>(vector));
    m.at(0, static_cast<uint16_t>(vector * 4)) = static_cast<uint8_t>(stub);
    m.at(0, static_cast<uint16_t>(vector * 4 + 1)) = static_cast<uint8_t>(stub >> 8);
    m.at(0, static_cast<uint16_t>(vector * 4 + 2)) = static_cast<uint8_t>(ROM_SEGMENT);
    m.at(0, static_cast<uint16_t>(vector * 4 + 3)) = static_cast<uint8_t>(ROM_SEGMENT >> 8);
    m.at(ROM_SEGMENT, stub) = 0xCD;  // int n
    m.at(ROM_SEGMENT, static_cast<uint16_t>(stub + 1)) = static_cast<uint8_t>(vector);
    m.at(ROM_SEGMENT, static_cast<uint16_t>(stub + 2)) = 0xCF;  // iret
    // A nop fills the stub up to the four bytes that stub_offset() allows for each.
    m.at(ROM_SEGMENT, static_cast<uint16_t>(stub + 3)) = 0x90;
  }
}

uint16_t Cpu::get(Reg reg) const {
  uint32_t value = 0;
  uc_reg_read(uc_, uc_register(reg), &value);
  return static_cast<uint16_t>(value);
}

void Cpu::set(Reg reg, uint16_t value) {
  uint32_t wide = value;
  // SP and IP as ESP and EIP: the upper halves stay clear, as real-mode code expects.
  const int target = reg == Reg::sp ? UC_X86_REG_ESP : reg == Reg::ip ? UC_X86_REG_EIP : uc_register(reg);
  uc_reg_write(uc_, target, &wide);
}

uint32_t Cpu::get32(Reg reg) const {
  uint32_t value = 0;
  uc_reg_read(uc_, uc_register32(reg), &value);
  return value;
}

void Cpu::set_flag(uint16_t mask, bool on) {
  const uint16_t flags = get(Reg::flags);
  set(Reg::flags, static_cast<uint16_t>(on ? flags | mask : flags & ~mask));
}

void Cpu::set_carry(bool carry) { set_flag(CPU_FLAG_CARRY, carry); }
void Cpu::set_zero(bool zero) { set_flag(CPU_FLAG_ZERO, zero); }

void Cpu::code_changed(uint32_t linear, uint32_t size) {
  if (size != 0) uc_ctl_remove_cache(uc_, static_cast<uint64_t>(linear), static_cast<uint64_t>(linear) + size);
}

void Cpu::push(uint16_t value) {
  // The cast wraps SP within its segment: a push at SP 0000h writes at FFFEh.
  const uint16_t sp = static_cast<uint16_t>(get(Reg::sp) - 2);
  set(Reg::sp, sp);
  uint8_t* at = &machine_.memory.at(get(Reg::ss), sp);
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t Cpu::pop() {
  const uint16_t sp = get(Reg::sp);
  const uint8_t* at = &machine_.memory.at(get(Reg::ss), sp);
  set(Reg::sp, static_cast<uint16_t>(sp + 2));
  return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

// Compares the table entry itself, so a program that puts the old vector back has its calls served
// by the board again.
bool Cpu::vector_is_ours(uint8_t vector) const {
  const uint8_t* entry = &machine_.memory.at(0, static_cast<uint16_t>(vector * 4));
  const uint16_t offset = static_cast<uint16_t>(entry[0] | (entry[1] << 8));
  const uint16_t segment = static_cast<uint16_t>(entry[2] | (entry[3] << 8));
  return segment == ROM_SEGMENT && offset == stub_offset(vector);
}

void Cpu::dispatch(uint8_t vector) {
  const uint8_t* entry = &machine_.memory.at(0, static_cast<uint16_t>(vector * 4));
  const uint16_t flags = get(Reg::flags);
  // The flags go on the stack before the interrupt and trap bits are cleared, so the handler's
  // iret restores them. IP must already point past the interrupted instruction, since that is
  // where iret returns.
  push(flags);
  push(get(Reg::cs));
  push(get(Reg::ip));
  set(Reg::flags, static_cast<uint16_t>(flags & ~(CPU_FLAG_INTERRUPT | 0x0100)));
  set(Reg::cs, static_cast<uint16_t>(entry[2] | (entry[3] << 8)));
  set(Reg::ip, static_cast<uint16_t>(entry[0] | (entry[1] << 8)));
}

// A call a program's handler passed on to the stub returns through the
// stub's iret, which takes the flags from the stack: the carry and zero
// flags that the service set go there, as DOS and the BIOS return them.
void Cpu::return_flags_through_stub(uint8_t vector) {
  // After the stub's two-byte int, IP is at its iret: F000:0086 for vector 21h.
  if (stopping_ || get(Reg::cs) != ROM_SEGMENT ||
      get(Reg::ip) != static_cast<uint16_t>(stub_offset(vector) + 2)) {
    return;  // the call went elsewhere: a program started or ended
  }
  constexpr uint16_t kResults = CPU_FLAG_CARRY | CPU_FLAG_ZERO;
  // The stack holds what iret will pop: IP at SP, CS at SP + 2, flags at SP + 4. Only carry and
  // zero are replaced: stacked flags 0202h with carry set by the service become 0203h.
  uint8_t* stacked = &machine_.memory.at(get(Reg::ss), static_cast<uint16_t>(get(Reg::sp) + 4));
  const auto flags = static_cast<uint16_t>(((stacked[0] | (stacked[1] << 8)) & ~kResults) |
                                           (get(Reg::flags) & kResults));
  stacked[0] = static_cast<uint8_t>(flags);
  stacked[1] = static_cast<uint8_t>(flags >> 8);
}

// Cuts the run every timer tick while a tick handler is set. The library's
// own time limit would do it by waking every 100 µs, a tenth of a core
// spent while the program sleeps; this thread sleeps on a condition.
class Cpu::Ticker {
 public:
  explicit Ticker(Cpu& cpu) : thread_([this, &cpu] { cut(cpu); }) {}
  ~Ticker() {
    {
      // Setting over_ under the lock keeps it from falling between the thread's test and its
      // sleep, where the wake-up would be lost.
      std::lock_guard<std::mutex> lock(mutex_);
      over_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

 private:
  void cut(Cpu& cpu) {
    std::unique_lock<std::mutex> lock(mutex_);
    // False means the time ran out with over_ still unset, so each timeout makes at most one cut;
    // true ends the thread.
    while (!wake_.wait_for(lock, std::chrono::microseconds(kTickMicroseconds), [this] { return over_; })) {
      if (cpu.slicing_.load()) uc_emu_stop(cpu.uc_);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool over_ = false;
  // Declared last, so that the mutex, the condition and the flag exist before the thread starts to
  // use them.
  std::thread thread_;
};

void Cpu::run() {
  stopping_ = false;
  error_ = nullptr;
  // Lives as long as this call: its destructor joins the thread on a throw as well, so no cut
  // comes after run() has ended.
  const Ticker ticker(*this);
  while (!stopping_) {
    // The engine takes a linear start address: 1234:0010 gives 12350h.
    const uint32_t start = (static_cast<uint32_t>(get(Reg::cs)) << 4) + get(Reg::ip);
    // No end address, time limit or instruction count is set, so the engine returns only for a
    // stop or a fault.
    const uc_err result = uc_emu_start(uc_, start, UINT64_MAX, 0, 0);
    // Comes before the result is looked at: after a failed hook the result may be UC_ERR_OK or a
    // plain invalid instruction, while error_ holds the real cause.
    if (error_) std::rethrow_exception(error_);
    const uint16_t cs = get(Reg::cs);
    const uint16_t ip = get(Reg::ip);
    switch (result) {
      case UC_ERR_OK:
        break;
      case UC_ERR_FETCH_PROT:
      case UC_ERR_FETCH_UNMAPPED:
        throw CpuFault("the program jumped to " + describe_code_at(cs, ip) +
                       ", where there is no code");
      case UC_ERR_INSN_INVALID:
        throw CpuFault("the processor cannot run the instruction at " + describe_code_at(cs, ip));
      default:
        throw CpuFault(std::string("the processor stopped at ") + describe_code_at(cs, ip) + ": " +
                       uc_strerror(result));
    }
    // The engine is at rest here, so the handler may change registers, for instance through
    // dispatch(). The next turn of the loop reads CS:IP afresh and goes on from there.
    if (!stopping_ && tick_handler_) {
      tick_handler_(tick_context_);
      if (error_) std::rethrow_exception(error_);
    }
  }
}

void Cpu::set_tick_handler(void (*handler)(void*), void* context) {
  tick_handler_ = handler;
  tick_context_ = context;
  slicing_.store(handler != nullptr);
}

void Cpu::stop() {
  stopping_ = true;
  uc_emu_stop(uc_);
}

void Cpu::fail(std::exception_ptr error) {
  // The first error wins; a later one while the run is stopping would hide the cause.
  if (!error_) error_ = error;
  stop();
}

void Cpu::fail(const std::string& message) { fail(std::make_exception_ptr(CpuFault(message))); }

std::string Cpu::describe_code_at(uint16_t segment, uint16_t offset) const {
  char text[64];
  std::snprintf(text, sizeof text, "%04X:%04X (", segment, offset);
  std::string line = text;
  for (uint16_t i = 0; i < 6; ++i) {
    // The offset wraps at 64 KB as IP does. For the stub of vector 21h, F000:0086 reads "F000:0086
    // (CF 90 CD 22 CF 90)".
    const uint32_t linear = (static_cast<uint32_t>(segment) << 4) + static_cast<uint16_t>(offset + i);
    uint8_t byte = 0;
    uc_mem_read(uc_, linear, &byte, 1);
    std::snprintf(text, sizeof text, "%s%02X", i ? " " : "", byte);
    line += text;
  }
  return line + ")";
}

void Cpu::raise(uint8_t vector) {
  for (unsigned i = 0; i < raised_count_; ++i) {
    if (raised_[i] == vector) return;  // one of a kind at a time, as the interrupt controller has
  }
  // With four different vectors waiting, a further one is dropped.
  if (raised_count_ < std::size(raised_)) raised_[raised_count_++] = vector;
}

// A C callback: what the board throws is kept and thrown on by run().
void Cpu::on_interrupt(uc_struct*, uint32_t vector, void* self) {
  Cpu& cpu = *static_cast<Cpu*>(self);
  if (cpu.stopping_) return;
  const auto number = static_cast<uint8_t>(vector);
  try {
    // An int run from the ROM segment is a stub's own, reached through a program's handler. It
    // must go to the board even though the vector is taken, or it would lead back to that handler.
    if (cpu.get(Reg::cs) == ROM_SEGMENT) {
      cpu.board_.interrupt(number);
      cpu.return_flags_through_stub(number);
    } else if (cpu.vector_is_ours(number)) {
      cpu.board_.interrupt(number);
    } else {
      cpu.dispatch(number);
    }
    // Comes after the flags are returned, since dispatch() moves CS:IP and SP, which that step
    // relies on. Each dispatch stacks on the one before: with two raised, the second handler runs
    // first and its iret enters the first.
    for (unsigned i = 0; i < cpu.raised_count_ && !cpu.stopping_; ++i) cpu.dispatch(cpu.raised_[i]);
    cpu.raised_count_ = 0;
  } catch (...) {
    cpu.raised_count_ = 0;
    cpu.fail(std::current_exception());
  }
}

uint32_t Cpu::on_in(uc_struct*, uint32_t port, int size, void* self) {
  Cpu& cpu = *static_cast<Cpu*>(self);
  try {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
      const auto at = static_cast<uint16_t>(port + i);
      uint8_t byte = 0;
      // The board is asked first, byte by byte; the machine's ports answer what it declines. A
      // word read from 60h takes bits 0-7 from 60h and bits 8-15 from 61h.
      if (!cpu.board_.port_in(at, &byte)) byte = cpu.machine_.ports.in(at);
      value |= static_cast<uint32_t>(byte) << (8 * i);
    }
    return value;
  } catch (...) {
    cpu.fail(std::current_exception());
    return 0xFFFFFFFF;
  }
}

void Cpu::on_out(uc_struct*, uint32_t port, int size, uint32_t value, void* self) {
  Cpu& cpu = *static_cast<Cpu*>(self);
  try {
    for (int i = 0; i < size; ++i) {
      cpu.machine_.ports.out(static_cast<uint16_t>(port + i),
                             static_cast<uint8_t>(value >> (8 * i)));
    }
  } catch (...) {
    cpu.fail(std::current_exception());
  }
}

bool Cpu::on_invalid(uc_struct*, void* self) {
  Cpu& cpu = *static_cast<Cpu*>(self);
  cpu.fail("the processor cannot run the instruction at " +
           cpu.describe_code_at(cpu.get(Reg::cs), cpu.get(Reg::ip)));
  // False tells the engine that the instruction was not handled; run() then throws the error kept
  // by fail().
  return false;
}

}  // namespace emu
