/*
 * Builds the emulated PC and keeps the one pointer through which the rest of the system finds it.
 * The constructor sets that pointer only after the members are built, and the destructor clears
 * it.
 */
#include "machine.h"

#include <stdexcept>

namespace emu {

namespace {
Machine* current_machine = nullptr;
}

Machine::Machine(const MachineConfig& config)
    : config_(config),
      trace_(config.trace != nullptr ? std::make_unique<Trace>(*config.trace) : nullptr),
      observers(),
      memory(),
      faults(),
      ports(*this),
      video(*this),
      keyboard(*this),
      dos_memory(*this),
      files(*this),
      program(*this) {
  // Throwing here does not run ~Machine, so the first machine stays current.
  if (current_machine != nullptr) throw std::logic_error("only one emulated machine at a time");
  current_machine = this;
}

Machine::~Machine() { current_machine = nullptr; }

Trace* current_trace() {
  return Machine::current().trace();
}

Machine& Machine::current() {
  if (current_machine == nullptr) throw std::logic_error("no emulated machine is running");
  return *current_machine;
}

}  // namespace emu
