/*
 * Keeps a reference to the machine, which must outlive it.
 */
#pragma once

namespace emu {

class Machine;

class DosMemory {
 public:
  explicit DosMemory(Machine& machine) : machine_(machine) {}

 private:
  [[maybe_unused]] Machine& machine_;
};

}  // namespace emu
