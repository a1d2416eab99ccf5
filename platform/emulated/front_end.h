// A front end: what shows the machine to a person or a file and gives it
// its keys. It hears the machine as one of its observers; the install
// session ends it when the run ends and before a program that follows
// takes over.
#pragma once

#include "observer.h"

namespace emu {

class FrontEnd : public MachineObserver {
 public:
  // Stops hearing the machine and gives back what it took (the terminal);
  // a second call does nothing.
  virtual void end() = 0;
};

}  // namespace emu
