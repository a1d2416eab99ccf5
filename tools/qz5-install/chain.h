// Chaining on the host: the setup program that the installer starts takes
// the place of qz5-install.
#pragma once

#include <functional>
#include <string>

#include "dos/program.h"

namespace launcher {

// A chain handler that first calls before_exec (the front end gives the
// terminal back) and then replaces the process with the host program: its
// argument 0 the DOS path, then the installer's arguments, with the
// installer's environment. It returns only when the host can't run the
// program; failure then holds a message for the user.
emu::Program::ChainHandler host_chain_handler(std::function<void()> before_exec,
                                              std::string& failure);

}  // namespace launcher
