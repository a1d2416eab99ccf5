// The terminal in curses' hands, for as long as the object lives: raw
// keys (Ctrl-C still interrupts), no echo, colours, and the signal
// handlers that put the terminal back on every way out.
#pragma once

#include <stdexcept>

namespace frontend {

class TerminalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TerminalSession {
 public:
  // Throws TerminalError when standard input and output are no terminal or
  // the terminal is smaller than 80 x 25.
  TerminalSession();
  ~TerminalSession() { end(); }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Gives the terminal back as it was; safe to call more than once.
  void end();
  // Follows a change of the window's size.
  void resize();
  int input_fd() const { return 0; }

 private:
  bool active_ = false;
};

}  // namespace frontend
