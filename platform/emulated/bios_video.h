/*
 * Holds the given machine by reference, so it must live longer.
 */
#pragma once

namespace emu {

class Machine;

class BiosVideo {
 public:
  explicit BiosVideo(Machine& machine) : machine_(machine) {}

 private:
  [[maybe_unused]] Machine& machine_;
};

}  // namespace emu
