#include "session.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <exception>
#include <string>

#include "signals.h"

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

std::string capability(const char* name) {
  char* value = tigetstr(name);
  return value == nullptr || value == reinterpret_cast<char*>(-1) ? std::string() : value;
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

// The glyphs need a UTF-8 locale: the user's, or C.UTF-8 when the user's
// is another (a fresh machine often has none set).
void use_utf8_locale() {
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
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
  int rows = 0;
  int columns = 0;
  if (window_size(1, &rows, &columns) && (rows < 25 || columns < 80)) {
    throw TerminalError("the terminal has " + std::to_string(columns) + " x " +
                        std::to_string(rows) + " characters; the installer needs at least 80 x 25");
  }
  use_utf8_locale();
  save_terminal_settings(0);
  if (initscr() == nullptr) throw TerminalError("cannot start the terminal");
  active_ = true;
  if (has_colors()) start_color();
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  keep_signals_only(0);
  install_terminal_signals(capability("sgr0") + capability("cnorm") + capability("rmcup"));
  std::set_terminate(restore_and_terminate);
}

void TerminalSession::end() {
  if (!active_) return;
  active_ = false;
  remove_terminal_signals();
  curs_set(1);
  endwin();
}

void TerminalSession::resize() {
  int rows = 0;
  int columns = 0;
  if (window_size(1, &rows, &columns)) resize_term(rows, columns);
}

}  // namespace frontend
