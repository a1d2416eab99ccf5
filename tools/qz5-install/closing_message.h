// qz5-install's closing line when the installer ends without starting a
// setup program: the chaining has cleared the screen, so the line says what
// the run installed and where, then why no setup program ran, with what the
// installer showed last (the cause when the destination could not be made).
#pragma once

#include <string>

#include "machine.h"
#include "message_row.h"

namespace launcher {

// The line after "qz5-install: ". chain_failure is the host's reason when
// a setup program was found but could not run, else empty.
std::string no_setup_message(emu::Machine& machine, const std::string& chain_failure,
                             const MessageRowWatch& row);

}  // namespace launcher
