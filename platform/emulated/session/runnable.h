// What an install session runs on its machine: the built-in installer, or
// a DOS program read from a medium. Either starts as a program just
// loaded and ends by returning, exiting through DOS, or chaining.
#pragma once

#include <string>
#include <vector>

namespace emu {

class Machine;

class Runnable {
 public:
  virtual ~Runnable() = default;
  // Runs to the end with these arguments, the program's name first;
  // returns the status main would return. DOS's exit and a chain end it
  // by the exceptions the machine throws for them.
  virtual int run(Machine& machine, const std::vector<std::string>& args) const = 0;
};

// The installer compiled into this program, run in place of a DOS program.
class BuiltInInstaller : public Runnable {
 public:
  int run(Machine& machine, const std::vector<std::string>& args) const override;
};

}  // namespace emu
