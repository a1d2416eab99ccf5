// The installer's entry point run on the emulated PC, and how the run ended.
#pragma once

#include <string>
#include <vector>

namespace emu {

struct InstallEnd {
  enum class How {
    returned,     // the setup program could not be started
    chained,      // a chain handler threw ProgramChained
    exited,       // the program ended through DOS with a status
    keys_ran_out  // it waited for a key when none could come
  };
  How how = How::returned;
  int status = 0;  // install_run's result, or the exit status
};

// Runs install_run with these arguments, the program's name first, as a
// program just loaded.
InstallEnd run_install_entry(const std::vector<std::string>& args);

}  // namespace emu
