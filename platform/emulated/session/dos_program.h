// A DOS program run on the emulated PC's processor in place of the built-in
// installer: the session's arguments name it first (a DOS path with its
// drive, or a host path) and give its command tail (the rest).
#pragma once

#include <string>
#include <vector>

#include "session/runnable.h"

namespace emu {

class DosProgram : public Runnable {
 public:
  // Ends through DOS's exit with the program's status; what this PC could
  // not give it (a program DOS refuses, an unknown call, a fault) ends it
  // with status 255 and the line kept in failure().
  int run(Machine& machine, const std::vector<std::string>& args) const override;
  const std::string& failure() const { return failure_; }

 private:
  mutable std::string failure_;
};

}  // namespace emu
