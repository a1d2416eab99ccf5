/*
 * Holds a reference to the machine, which must outlive it.
 */
#pragma once

namespace emu {

class Machine;

class DosFiles {
 public:
  explicit DosFiles(Machine& machine) : machine_(machine) {}

 private:
  [[maybe_unused]] Machine& machine_;
};

}  // namespace emu
