// Running a host program: always with an argument vector, never through a
// shell, its input empty and its output and errors gathered.
#pragma once

#include <string>
#include <vector>

namespace emu {

struct ProgramResult {
  int status = -1;  // the exit status, 128 + the signal; -1 when it could not be run
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the program (looked up in PATH, then in the system's own folders)
// with the arguments after it and the environment given (NAME=value).
ProgramResult run_program(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment);

// This process's environment, as entries.
std::vector<std::string> process_environment();

// The first line of a failed program's error output, or why it did not run.
std::string failure_text(const ProgramResult& result);

}  // namespace emu
