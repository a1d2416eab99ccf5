// The emulated PC's processor: an x86 in real mode, from an emulation
// library driven through its API, over the machine's own memory. The
// processor itself runs the program's instructions; what reaches outside
// them (an int instruction, in and out, an instruction it cannot run, code
// fetched where there is none) comes to this class, which hands interrupts
// to the PC's board (BIOS and DOS) and ports to the machine's ports.
//
// Every interrupt vector starts out at a stub in the ROM segment F000h, one
// for each vector, "int n; iret". An int instruction whose vector still
// points at its stub, or that a stub itself executes (a program's handler
// passing the call on to the old vector), is served by the board. Any other
// goes through the vector as on a real processor.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

struct uc_struct;

namespace emu {

class Machine;

enum class Reg { ax, bx, cx, dx, si, di, bp, sp, ip, flags, cs, ds, es, ss, fs, gs };

constexpr uint16_t CPU_FLAG_CARRY = 0x0001;
constexpr uint16_t CPU_FLAG_ZERO = 0x0040;
constexpr uint16_t CPU_FLAG_INTERRUPT = 0x0200;

// What serves the interrupts that no program handler takes.
class InterruptBoard {
 public:
  virtual ~InterruptBoard() = default;
  virtual void interrupt(uint8_t vector) = 0;
  // An in from a port the board answers itself: true with the byte.
  virtual bool port_in(uint16_t /*port*/, uint8_t* /*value*/) { return false; }
};

class Cpu {
 public:
  static constexpr uint16_t ROM_SEGMENT = 0xF000;

  Cpu(Machine& machine, InterruptBoard& board);
  ~Cpu();
  Cpu(const Cpu&) = delete;
  Cpu& operator=(const Cpu&) = delete;

  uint16_t get(Reg reg) const;
  void set(Reg reg, uint16_t value);
  uint32_t get32(Reg reg) const;  // EAX ... EDI, EBP, ESP
  void set_carry(bool carry);
  void set_zero(bool zero);

  // Runs from CS:IP until stop(). A fault of the program (an instruction the
  // processor cannot run, a fetch where there is no code) ends the run with
  // CpuFault; anything the board throws is thrown on from here.
  void run();
  void stop();
  // Whether a run is stopping (stop() was called in this run).
  bool stopping() const { return stopping_; }

  // Calls the program's handler of a vector as the processor would: flags,
  // CS and IP pushed, interrupts off, CS:IP from the vector table.
  void dispatch(uint8_t vector);
  // A hardware interrupt (the timer, the keyboard's Ctrl-Break) that came
  // during a call: its handler is called once the call has returned its
  // results, as the processor takes it after the call's instruction.
  void raise(uint8_t vector);
  // Whether the vector still leads to its ROM stub (no program took it).
  bool vector_is_ours(uint8_t vector) const;
  // Where the stub of a vector lies in the ROM segment.
  static uint16_t stub_offset(uint8_t vector) { return static_cast<uint16_t>(vector * 4); }
  // The vector table back to its stubs.
  void reset_vectors();

  // The host changed memory that may hold code the processor translated
  // (a program loaded, a file read in): it is translated afresh.
  void code_changed(uint32_t linear, uint32_t size);

  void push(uint16_t value);
  uint16_t pop();
  // A call a program's handler passed on to the vector's stub returns
  // through the stub's iret: the service's carry and zero flags go into
  // the flags it will take from the stack.
  void return_flags_through_stub(uint8_t vector);

  // When a handler is set, a run is cut every timer tick (55 ms) and the
  // handler called between two instructions, so the board can call the
  // timer's program handler.
  void set_tick_handler(void (*handler)(void*), void* context);

  // The line that names the fault at CS:IP: the address and the bytes there.
  std::string describe_code_at(uint16_t segment, uint16_t offset) const;

 private:
  static void on_interrupt(uc_struct* uc, uint32_t vector, void* self);
  static uint32_t on_in(uc_struct* uc, uint32_t port, int size, void* self);
  static void on_out(uc_struct* uc, uint32_t port, int size, uint32_t value, void* self);
  static bool on_invalid(uc_struct* uc, void* self);
  void fail(std::exception_ptr error);
  void fail(const std::string& message);
  void set_flag(uint16_t mask, bool on);

  Machine& machine_;
  InterruptBoard& board_;
  uc_struct* uc_ = nullptr;
  class Ticker;
  bool stopping_ = false;
  std::atomic<bool> slicing_{false};  // whether the ticker cuts the run
  std::exception_ptr error_;
  uint8_t raised_[4] = {};
  unsigned raised_count_ = 0;
  void (*tick_handler_)(void*) = nullptr;
  void* tick_context_ = nullptr;
};

// A program fault: the one line that names it.
struct CpuFault : std::exception {
  explicit CpuFault(std::string message) : line(std::move(message)) {}
  const char* what() const noexcept override { return line.c_str(); }
  std::string line;
};

}  // namespace emu
