/*
 * Keeps a reference to its machine, which must outlive it.
 */
#pragma once

namespace emu {

class Machine;

class BiosKeyboard {
 public:
  explicit BiosKeyboard(Machine& machine) : machine_(machine) {}

 private:
  [[maybe_unused]] Machine& machine_;
};

}  // namespace emu
