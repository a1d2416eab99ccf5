/*
 * Keeps a reference to the machine, so must not outlive it.
 */
#pragma once

namespace emu {

class Machine;

class Program {
 public:
  explicit Program(Machine& machine) : machine_(machine) {}

 private:
  [[maybe_unused]] Machine& machine_;
};

}  // namespace emu
