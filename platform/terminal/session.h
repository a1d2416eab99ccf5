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
  // Throws TerminalError when standard input and output are no terminal,
  // the terminal is smaller than 80 x 25, or TERM names no terminal that
  // can show the screen.
  TerminalSession();
  ~TerminalSession() { end(); }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Gives the terminal back as it was; safe to call more than once.
  void end();
  // Follows a change of the window's size.
  void resize();
  int input_fd() const { return 0; }
  // Whether the terminal shows colours and the user did not decline them.
  bool colours() const { return colours_; }
  // Whether the locale asks for UTF-8; otherwise only its own characters,
  // ASCII and the terminal's line drawing are sent.
  bool utf8() const { return utf8_; }

 private:
  bool active_ = false;
  bool colours_ = false;
  bool utf8_ = false;
  void* screen_ = nullptr;  // the curses screen
};

}  // namespace frontend
