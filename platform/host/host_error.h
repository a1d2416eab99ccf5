// A host error number as the user reads it.
#pragma once

#include <string>

namespace emu {

// The error's text; a full disk said so, and a file too large for the host.
std::string host_error_text(int error);

}  // namespace emu
