/*
 * Runs the named program to its end and leaves by throwing ProgramExit, never by returning.
 */
#include "session/dos_program.h"

#include "dos/program.h"
#include "dos/program_run.h"

namespace emu {

int DosProgram::run(Machine& machine, const std::vector<std::string>& args) const {
  failure_.clear();
  ProgramOutcome outcome;
  {
    ProgramRun program(machine);
    const std::string& name = args.at(0);
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // "A:\SETUP.EXE" has its colon second, so it runs as a DOS path; "/tmp/setup.exe" does not.
    const bool dos_path = name.size() >= 2 && name[1] == ':';
    outcome = dos_path ? program.run(name, rest) : program.run_host_file(name, rest);
  }
  failure_ = outcome.failure;
  throw ProgramExit{outcome.status};
}

}  // namespace emu
