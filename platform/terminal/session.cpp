#include "session.h"

#include <curses.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "bios/bios_video.h"
#include "closing_screen.h"
#include "screen_layout.h"
#include "signals.h"
#include "terminal_type.h"

namespace frontend {

namespace {

constexpr WindowSize kScreen{emu::BiosVideo::ROWS, emu::BiosVideo::COLS};
// How long a terminal may take to follow a request for a larger window.
constexpr std::chrono::milliseconds kResizeWait{300};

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

unsigned char interrupt_char(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return 0x03;
  return settings.c_cc[VINTR];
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
  const TerminalTraits traits = check_terminal_type(term);
  alternate_screen_ = traits.alternate_screen;
  fit_window(traits.ansi);
  utf8_ = use_users_locale();
  save_terminal_settings(0);
  interrupt_char_ = interrupt_char(0);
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
                           terminal_capability("cnorm") + closing_screen() +
                           window_restore_request());
  std::set_terminate(restore_and_terminate);
}

// A terminal smaller than the screen is asked for the screen's size where
// it can be asked; one of fewer than kMinimumLines lines, or too narrow, is
// refused.
void TerminalSession::fit_window(bool ansi) {
  std::optional<WindowSize> size = window_size(1);
  if (!size) return;
  if (ansi && (size->height < kScreen.height || size->width < kScreen.width)) {
    const WindowSize wanted{std::max(size->height, kScreen.height),
                            std::max(size->width, kScreen.width)};
    const std::optional<WindowSize> after = request_window_size(1, wanted, kResizeWait);
    if (after && after->height >= wanted.height && after->width >= wanted.width) {
      original_size_ = size;
      granted_size_ = after;
    }
    if (after) size = after;
  }
  if (size->height < kMinimumLines || size->width < kScreen.width) {
    throw TerminalError("the terminal has " + std::to_string(size->width) + " x " +
                        std::to_string(size->height) + " characters; the installer needs at least " +
                        std::to_string(kScreen.width) + " x " + std::to_string(kMinimumLines));
  }
}

// On a terminal without a screen of its own for full-screen programs, the
// installer's last frame would stay: the screen is cleared and the cursor
// left on its last line, where the closing messages follow.
std::string TerminalSession::closing_screen() const {
  if (alternate_screen_) return terminal_capability("rmcup");
  // Beyond the last line the cursor stops at it, whatever the size now.
  return terminal_capability("clear") + terminal_cursor_to(998, 0);
}

std::string TerminalSession::window_restore_request() const {
  return original_size_ ? window_size_request(*original_size_) : std::string();
}

void TerminalSession::write_closing_rows(const std::vector<std::string>& rows,
                                         bool margin_wraps) const {
  const std::optional<WindowSize> size = window_size(1);
  const std::string text =
      closing_screen_text(rows, {size ? size->width : kScreen.width, utf8_, margin_wraps});
  // A terminal gone by now takes nothing; there is no one left to tell.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void TerminalSession::end(const std::vector<std::string>& closing_rows) {
  if (!active_) return;
  active_ = false;
  remove_terminal_signals();
  const bool margin_wraps = terminal_flag("am") && !terminal_flag("xenl");
  curs_set(1);
  if (!alternate_screen_) {
    erase();
    move(LINES - 1, 0);
    refresh();
  }
  endwin();
  // The window goes back to its size unless the user has changed it since.
  if (original_size_ && window_size(1) == granted_size_) {
    request_window_size(1, *original_size_, std::chrono::milliseconds(0));
  }
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
  write_closing_rows(closing_rows, margin_wraps);
}

void TerminalSession::pass_interrupt_key(bool to_program) {
  if (!active_) return;
  termios settings{};
  if (tcgetattr(input_fd(), &settings) != 0) return;
  settings.c_cc[VINTR] = to_program ? _POSIX_VDISABLE : interrupt_char_;
  tcsetattr(input_fd(), TCSANOW, &settings);
  def_prog_mode();  // curses' own returns to the program's mode keep it
}

void TerminalSession::resize() {
  if (const std::optional<WindowSize> size = window_size(1)) resize_term(size->height, size->width);
}

}  // namespace frontend
