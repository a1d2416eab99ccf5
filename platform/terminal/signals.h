// Signals while the terminal is in the front end's hands. Ctrl-C, SIGTERM,
// SIGHUP and SIGQUIT put the terminal back as it was and then end the
// process as the signal would; a window-size change is noted for the key
// wait to pick up.
#pragma once

#include <string>

namespace frontend {

// Remembers the terminal's settings on fd, before the front end changes them.
void save_terminal_settings(int fd);
// Remembers the bytes that undo the front end's screen modes, and installs
// the handlers.
void install_terminal_signals(const std::string& restore_sequence);
// Takes the handlers away again (before the terminal is restored normally).
void remove_terminal_signals();
// Puts the saved settings back and writes the restore sequence; safe to
// call from a signal handler or on the way to std::terminate.
void restore_terminal_now();

// A descriptor that becomes readable when the window size changes, and
// whether it did since the last call.
int window_change_fd();
bool take_window_change();

}  // namespace frontend
