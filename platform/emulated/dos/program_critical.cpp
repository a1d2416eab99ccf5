// DOS's critical errors for programs: a file call that meets a fault of
// its medium (write-protect, drive not ready, a read or write fault, ...)
// calls the program's own int 24h handler, if it set one, and does what
// the handler answers in AL: 0 ignore, 1 retry, 2 abort the program, 3
// fail the call. Without a handler of the program's the call fails with
// its own error, as DOS's built-in handler would have it fail.
#include <algorithm>
#include <iterator>
#include <string>

#include "dos/program_run.h"
#include "machine.h"
#include "platform/pc.h"

namespace emu {

namespace {

// DOS's errors 19 to 31 are the device's errors 0 to 12, given in DI.
constexpr uint16_t kFirstCritical = 19;
constexpr uint16_t kLastCritical = 31;
constexpr uint16_t kFailedByHandler = 83;
// A handler answering retry to a fault that stays gets the call failed
// after this many more tries, so that nothing hangs.
constexpr unsigned kMostRetries = 8;

constexpr uint8_t kWrite = 0x01;
constexpr uint8_t kAreaDirectory = 0x04;
constexpr uint8_t kAreaData = 0x06;
constexpr uint8_t kFailAllowed = 0x08;
constexpr uint8_t kRetryAllowed = 0x10;
constexpr uint8_t kIgnoreAllowed = 0x20;

enum Answer : uint8_t { kIgnore = 0, kRetry = 1, kAbort = 2, kFail = 3 };

// Where the handler's answer comes back: int F0h in the ROM segment, met
// only on the return from a handler that this code called.
constexpr uint8_t kAnswerVector = 0xF0;
constexpr uint16_t kAnswerStub = 0x0490;
// The block device's header that BP:SI gives the handler.
constexpr uint16_t kDeviceHeader = 0x0480;

// The registers DOS leaves on the handler's stack, the first pushed last.
constexpr Reg kCallerRegisters[] = {Reg::ax, Reg::bx, Reg::cx, Reg::dx, Reg::si,
                                    Reg::di, Reg::bp, Reg::ds, Reg::es};

struct FileCall {
  bool known = false;
  bool by_handle = false;  // BX a handle, else DS:DX a path
  uint8_t flags = 0;       // AH's read or write and area bits
  bool ignorable = false;  // a read or write, which can go on as if its bytes moved
};

FileCall file_call(uint8_t function, uint8_t al) {
  switch (function) {
    case 0x3F:
      return {true, true, kAreaData, true};
    case 0x40:
      return {true, true, kWrite | kAreaData, true};
    case 0x3E:
    case 0x42:
      return {true, true, kAreaData};
    case 0x57:
      return {true, true, static_cast<uint8_t>(kAreaDirectory | (al == 1 ? kWrite : 0))};
    case 0x39:
    case 0x3A:
    case 0x3C:
    case 0x41:
    case 0x56:
    case 0x5B:
      return {true, false, kWrite | kAreaDirectory};
    case 0x43:
      return {true, false, static_cast<uint8_t>(kAreaDirectory | (al == 1 ? kWrite : 0))};
    case 0x36:
    case 0x3B:
    case 0x3D:
    case 0x4E:
    case 0x4F:
      return {true, false, kAreaDirectory};
    default:
      return {};
  }
}

// An ignored read counts as done, as DOS has it: the file moves on by
// what was asked (no further than its end), and the buffer gets what the
// medium can give of it, read again a 512-byte piece at a time past the
// faults; a piece that still fails keeps the bytes the buffer held, so
// nothing is made up. Gives the count moved.
uint16_t read_ignoring_faults(uint8_t handle, uint16_t segment, uint16_t offset, uint16_t count) {
  constexpr uint32_t kPiece = 512;
  count = static_cast<uint16_t>(std::min<uint32_t>(count, 0x10000u - offset));
  uint32_t position = 0, end = 0;
  if (dos_seek(handle, 1, 0, &position) != 0 || dos_seek(handle, 2, 0, &end) != 0) return 0;
  const uint32_t moved = end > position ? std::min<uint32_t>(count, end - position) : 0;
  uint32_t at = 0;
  for (uint32_t done = 0; done < moved; done += kPiece) {
    const auto piece = static_cast<uint16_t>(std::min(kPiece, moved - done));
    uint16_t read = 0;
    dos_seek(handle, 0, position + done, &at);
    dos_read(handle, segment, static_cast<uint16_t>(offset + done), piece, &read);
  }
  dos_seek(handle, 0, position + moved, &at);
  return static_cast<uint16_t>(moved);
}

}  // namespace

void ProgramRun::install_critical_stubs() {
  uint8_t* header = at(Cpu::ROM_SEGMENT, kDeviceHeader);
  const uint8_t bytes[18] = {0xFF, 0xFF, 0xFF, 0xFF,  // no next device
                             0x00, 0x08,              // a block device, removable media
                             0, 0, 0, 0,              // strategy, interrupt
                             26};                     // units
  std::copy(std::begin(bytes), std::end(bytes), header);
  uint8_t* stub = at(Cpu::ROM_SEGMENT, kAnswerStub);
  stub[0] = 0xCD;
  stub[1] = kAnswerVector;
}

void ProgramRun::keep_call_registers() {
  for (size_t i = 0; i < std::size(kCallerRegisters); ++i) call_registers_[i] = cpu_.get(kCallerRegisters[i]);
}

char ProgramRun::drive_of_call(bool by_handle) {
  ResolvedPath path;
  if (by_handle) {
    const uint8_t handle = dos_handle(call_registers_[1]);
    if (handle != CLOSED && !is_device(handle) &&
        machine_.files.resolve(open_names[handle], PathUse::file, &path) == 0) {
      return path.drive;
    }
  } else {
    const std::string name = string_at(call_registers_[7], call_registers_[3]);
    if (name.size() >= 2 && name[1] == ':') {
      return static_cast<char>(name[0] & ~0x20);
    }
  }
  return machine_.files.current_drive();
}

void ProgramRun::check_critical(uint8_t function) {
  const uint16_t error = cpu_.get(Reg::ax);
  const bool failed = (cpu_.get(Reg::flags) & CPU_FLAG_CARRY) != 0;
  const FileCall call = file_call(function, static_cast<uint8_t>(call_registers_[0]));
  if (!failed || error < kFirstCritical || error > kLastCritical || !call.known) {
    if (!in_critical_) critical_retries_ = 0;  // the handler's own calls leave the count
    return;
  }
  if (cpu_.vector_is_ours(0x24)) return;  // DOS's own handler fails the call
  // Within the handler a new fault fails at once, as DOS does it.
  if (in_critical_ || critical_retries_ > kMostRetries) {
    critical_retries_ = 0;
    return fail(kFailedByHandler);
  }
  // The handler's stack as DOS leaves it: the call's return (the
  // processor takes the int 21h without one, so it is made here), the
  // caller's registers at its call, then the return into the ROM stub
  // where the answer comes back.
  cpu_.push(cpu_.get(Reg::flags));
  cpu_.push(cpu_.get(Reg::cs));
  cpu_.push(cpu_.get(Reg::ip));
  for (size_t i = std::size(kCallerRegisters); i-- > 0;) cpu_.push(call_registers_[i]);
  for (size_t i = 0; i < std::size(kCallerRegisters); ++i) cpu_.set(kCallerRegisters[i], call_registers_[i]);
  critical_ignorable_ = call.ignorable;
  const uint8_t allowed = kFailAllowed | kRetryAllowed | (call.ignorable ? kIgnoreAllowed : 0);
  const char drive = drive_of_call(call.by_handle);
  cpu_.set(Reg::ax, static_cast<uint16_t>(((call.flags | allowed) << 8) | (drive - 'A')));
  cpu_.set(Reg::di, static_cast<uint16_t>(error - kFirstCritical));
  cpu_.set(Reg::bp, Cpu::ROM_SEGMENT);
  cpu_.set(Reg::si, kDeviceHeader);
  cpu_.set(Reg::cs, Cpu::ROM_SEGMENT);
  cpu_.set(Reg::ip, kAnswerStub);
  in_critical_ = true;
  trace("int 24h critical error", "drive=" + std::string(1, drive) + " error=" + std::to_string(error),
        "handler");
  cpu_.dispatch(0x24);
}

bool ProgramRun::is_critical_answer(uint8_t vector) const {
  return vector == kAnswerVector && in_critical_ && cpu_.get(Reg::cs) == Cpu::ROM_SEGMENT &&
         cpu_.get(Reg::ip) == kAnswerStub + 2;
}

// The handler has returned: the caller's registers come back, and the
// call is made again, fails, is taken as done, or ends the program.
void ProgramRun::critical_answer() {
  in_critical_ = false;
  uint8_t answer = al();
  if (answer == kIgnore && !critical_ignorable_) answer = kFail;  // as DOS turns it
  if (answer > kFail) answer = kFail;
  trace("int 24h answer", "", answer == kIgnore  ? "ignore"
                              : answer == kRetry ? "retry"
                              : answer == kAbort ? "abort"
                                                 : "fail");
  for (Reg reg : kCallerRegisters) cpu_.set(reg, cpu_.pop());
  if (answer == kAbort) return terminate(0, 2);
  const uint8_t function = ah();
  const uint16_t count = cpu_.get(Reg::cx);
  cpu_.set(Reg::ip, cpu_.pop());
  cpu_.set(Reg::cs, cpu_.pop());
  cpu_.set(Reg::flags, cpu_.pop());
  if (answer == kRetry) {
    ++critical_retries_;
    cpu_.set(Reg::ip, static_cast<uint16_t>(cpu_.get(Reg::ip) - 2));  // the int 21h again
    return;
  }
  critical_retries_ = 0;
  if (answer == kFail) {
    fail(kFailedByHandler);
  } else if (function == 0x3F) {
    const uint8_t handle = dos_handle(cpu_.get(Reg::bx));
    const uint16_t segment = cpu_.get(Reg::ds), offset = cpu_.get(Reg::dx);
    const uint16_t moved = handle == CLOSED || is_device(handle)
                               ? 0
                               : read_ignoring_faults(handle, segment, offset, count);
    cpu_.code_changed((static_cast<uint32_t>(segment) << 4) + offset, moved);
    cpu_.set(Reg::ax, moved);
    succeed();
  } else {
    cpu_.set(Reg::ax, count);  // a write: as if all the bytes had moved
    succeed();
  }
  cpu_.return_flags_through_stub(0x21);
}

}  // namespace emu
