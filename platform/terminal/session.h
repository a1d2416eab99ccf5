// The terminal in curses' hands, for as long as the object lives: raw
// keys (Ctrl-C still interrupts unless a DOS program takes it), no echo,
// colours, and the signal handlers that put the terminal back on every way
// out.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "window_size.h"

namespace frontend {

class TerminalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TerminalSession {
 public:
  // Throws TerminalError when standard input and output are no terminal,
  // the terminal is narrower than 80 columns or has fewer than 24 lines
  // (even after it was asked for the screen's 25 where it can be), or TERM
  // names no terminal that can show the screen. On ending, a window it
  // made larger is asked back to its size.
  TerminalSession();
  ~TerminalSession() { end(); }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Gives the terminal back as it was, then writes the rows of the screen
  // that stays (code page 437 characters) as its text; safe to call more
  // than once.
  void end(const std::vector<std::string>& closing_rows = {});
  // Follows a change of the window's size.
  void resize();
  // While a DOS program runs, the terminal's interrupt character (Ctrl-C)
  // is read as a key for it instead of raising SIGINT; Ctrl-\ still ends
  // the process. The settings saved at the start are put back on every
  // way out.
  void pass_interrupt_key(bool to_program);
  int input_fd() const { return 0; }
  // Whether the terminal shows colours and the user did not decline them.
  bool colours() const { return colours_; }
  // Whether the locale asks for UTF-8; otherwise only its own characters,
  // ASCII and the terminal's line drawing are sent.
  bool utf8() const { return utf8_; }

 private:
  void fit_window(bool ansi);
  std::string closing_screen() const;
  std::string window_restore_request() const;
  void write_closing_rows(const std::vector<std::string>& rows, bool margin_wraps) const;

  bool active_ = false;
  bool alternate_screen_ = true;
  std::optional<WindowSize> original_size_;  // set when the window was made larger
  std::optional<WindowSize> granted_size_;
  bool colours_ = false;
  bool utf8_ = false;
  unsigned char interrupt_char_ = 0x03;  // the terminal's own, from the start
  void* screen_ = nullptr;               // the curses screen
};

}  // namespace frontend
