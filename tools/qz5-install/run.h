// One run of the installer on the emulated PC, with its front end.
#pragma once

#include <filesystem>

#include "options.h"

namespace launcher {

// Exit statuses of qz5-install beyond the installer's own (0, and 255 when
// the setup program can't be started).
enum ExitStatus : int {
  kExitFailure = 1,     // the host failed us: the terminal, a file
  kExitUsage = 2,       // a command line that can't be run
  kExitKeysRanOut = 3,  // a key script ran out while the installer waited
  kExitNoSetup = 255,
};

// Runs the installer; returns the process's exit status unless the setup
// program took the process over. demo is where the demo's drives lie.
int run_installer(const Options& options, const std::filesystem::path& demo);

}  // namespace launcher
