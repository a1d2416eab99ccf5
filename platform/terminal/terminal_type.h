// Whether the terminal that TERM names can show the installer's screen: the
// terminal database must know it, and it must be able to place the cursor.
#pragma once

#include <string>

namespace frontend {

// Throws TerminalError, with a one-line message that names the problem,
// when term (TERM's value, or nullptr when it is not set) can't be used.
void check_terminal_type(const char* term);

// A string capability of the terminal in use, or empty when it has none.
std::string terminal_capability(const char* name);

// Whether the user asked for no colours: NO_COLOR set and not empty.
bool colours_declined();

}  // namespace frontend
