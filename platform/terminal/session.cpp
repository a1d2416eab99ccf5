#include "session.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "signals.h"
#include "terminal_type.h"

namespace frontend {

namespace {

// The terminal's sizes as the kernel knows them.
bool window_size(int fd, int* rows, int* columns) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return false;
  *rows = size.ws_row;
  *columns = size.ws_col;
  return true;
}

// Ctrl-C and the like stay signals; the keys Ctrl-O, Ctrl-S, Ctrl-Q and
// Ctrl-V reach the program instead of the terminal driver.
void keep_signals_only(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return;
  settings.c_lflag |= ISIG;
  settings.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
  tcsetattr(fd, TCSANOW, &settings);
  def_prog_mode();
}

// The user's locale decides what the terminal is sent: UTF-8 only when it
// asks for UTF-8.
bool use_users_locale() {
  std::setlocale(LC_ALL, "");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

[[noreturn]] void restore_and_terminate() {
  restore_terminal_now();
  std::abort();
}

}  // namespace

TerminalSession::TerminalSession() {
  if (!isatty(0) || !isatty(1)) {
    throw TerminalError(
        "standard input and output must be a terminal (or run headless with --keys)");
  }
  const char* term = std::getenv("TERM");
  check_terminal_type(term);
  int rows = 0;
  int columns = 0;
  if (window_size(1, &rows, &columns) && (rows < 25 || columns < 80)) {
    throw TerminalError("the terminal has " + std::to_string(columns) + " x " +
                        std::to_string(rows) + " characters; the installer needs at least 80 x 25");
  }
  utf8_ = use_users_locale();
  save_terminal_settings(0);
  // newterm, unlike initscr, leaves a failure to us instead of ending the
  // process.
  screen_ = newterm(term, stdout, stdin);
  if (screen_ == nullptr)
    throw TerminalError("cannot start the terminal (TERM=" + std::string(term) + ")");
  active_ = true;
  colours_ = has_colors() && !colours_declined();
  if (colours_) start_color();
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  keep_signals_only(0);
  // Out of line drawing too: a signal may come in the middle of a frame.
  install_terminal_signals(terminal_capability("rmacs") + terminal_capability("sgr0") +
                           terminal_capability("cnorm") + terminal_capability("rmcup"));
  std::set_terminate(restore_and_terminate);
}

void TerminalSession::end() {
  if (!active_) return;
  active_ = false;
  remove_terminal_signals();
  curs_set(1);
  endwin();
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
}

void TerminalSession::resize() {
  int rows = 0;
  int columns = 0;
  if (window_size(1, &rows, &columns)) resize_term(rows, columns);
}

}  // namespace frontend
