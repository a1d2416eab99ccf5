// Whether the terminal that TERM names can show the installer's screen: the
// terminal database must know it, and it must be able to place the cursor.
#pragma once

#include <string>

namespace frontend {

// What the front end needs to know of a terminal beyond what curses does.
struct TerminalTraits {
  bool ansi;              // takes ANSI control sequences (its cursor
                          // addressing is one), so it passes over those it
                          // does not know
  bool alternate_screen;  // has a screen of its own for full-screen programs
};

// Throws TerminalError, with a one-line message that names the problem,
// when term (TERM's value, or nullptr when it is not set) can't be used.
TerminalTraits check_terminal_type(const char* term);

// A string capability of the terminal in use, or empty when it has none.
std::string terminal_capability(const char* name);

// Whether the terminal in use has the boolean capability.
bool terminal_flag(const char* name);

// The terminal in use's sequence that places the cursor at row and column
// (from 0), or empty when it has none.
std::string terminal_cursor_to(int row, int column);

// Whether the user asked for no colours: NO_COLOR set and not empty.
bool colours_declined();

}  // namespace frontend
