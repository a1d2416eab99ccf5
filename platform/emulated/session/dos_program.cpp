#include "session/dos_program.h"

#include "dos/program.h"
#include "dos/program_run.h"

namespace emu {

int DosProgram::run(Machine& machine, const std::vector<std::string>& args) const {
  failure_.clear();
  ProgramOutcome outcome;
  {
    ProgramRun program(machine);
    outcome = program.run(args.at(0), std::vector<std::string>(args.begin() + 1, args.end()));
  }
  failure_ = outcome.failure;
  throw ProgramExit{outcome.status};
}

}  // namespace emu
