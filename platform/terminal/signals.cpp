/*
 * Restores the terminal when a signal ends the process, and turns window-size signals into a
 * readable pipe and a flag. save_terminal_settings comes first, since restore_terminal_now does
 * nothing until terminal_fd is set. install_terminal_signals then fills the restore bytes before
 * it sets the handlers, which work from this static state.
 */
#include "signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace frontend {

namespace {

constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// State the handlers read: set up before they are installed, not changed
// while they are.
int terminal_fd = -1;
termios saved_settings{};
char restore_bytes[256];
size_t restore_length = 0;
int window_pipe[2] = {-1, -1};
volatile sig_atomic_t window_changed = 0;

void on_ending_signal(int signal_number) {
  restore_terminal_now();
  // The signal stays blocked while its handler runs, so the raised one is delivered on return.
  raise(signal_number);  // the handler was reset: the default action ends the process
}

void on_window_change(int) {
  const int saved_errno = errno;
  window_changed = 1;
  const char byte = 1;
  // The pipe is non-blocking, so a full one cannot stall the handler; the flag already holds the
  // change.
  [[maybe_unused]] ssize_t ignored = write(window_pipe[1], &byte, 1);
  errno = saved_errno;
}

void set_handler(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void save_terminal_settings(int fd) {
  tcgetattr(fd, &saved_settings);
  terminal_fd = fd;
}

void install_terminal_signals(const std::string& restore_sequence) {
  restore_length = std::min(restore_sequence.size(), sizeof restore_bytes);
  std::memcpy(restore_bytes, restore_sequence.data(), restore_length);
  if (window_pipe[0] < 0 && pipe2(window_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    window_pipe[0] = window_pipe[1] = -1;
  }
  for (int signal_number : kEndingSignals)
    set_handler(signal_number, on_ending_signal, SA_RESETHAND);
  if (window_pipe[1] >= 0) set_handler(SIGWINCH, on_window_change, SA_RESTART);
}

void remove_terminal_signals() {
  for (int signal_number : kEndingSignals) set_handler(signal_number, SIG_DFL, 0);
  set_handler(SIGWINCH, SIG_DFL, 0);
  // From here on restore_terminal_now returns at once.
  terminal_fd = -1;
}

void restore_terminal_now() {
  if (terminal_fd < 0) return;
  tcsetattr(terminal_fd, TCSAFLUSH, &saved_settings);
  [[maybe_unused]] ssize_t ignored = write(terminal_fd, restore_bytes, restore_length);
}

int window_change_fd() {
  return window_pipe[0];
}

bool take_window_change() {
  char drain[64];
  // Emptying the pipe lets the next poll() sleep; the loop ends because a read of the empty
  // non-blocking pipe fails at once.
  while (window_pipe[0] >= 0 && read(window_pipe[0], drain, sizeof drain) > 0) {
  }
  const bool changed = window_changed != 0;
  window_changed = 0;
  return changed;
}

}  // namespace frontend
