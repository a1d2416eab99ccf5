#include "key_source.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "session.h"
#include "signals.h"

namespace frontend {

namespace {

// How long the rest of an escape sequence may take to arrive before a lone
// Esc counts as the Esc key.
constexpr std::chrono::milliseconds kSequenceWait{40};

// Milliseconds from now to the time, rounded up so that a poll() that
// sleeps them reaches it; 0 once it has passed.
int ms_until(std::chrono::steady_clock::time_point time) {
  const auto left = time - std::chrono::steady_clock::now();
  if (left <= left.zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

bool TerminalKeySource::read_input(int timeout_ms) {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {window_change_fd(), POLLIN, 0}};
  const int ready = poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout_ms);
  if (ready < 0 && errno != EINTR) throw TerminalError("cannot read the terminal");
  if (take_window_change() && handlers_.resized) handlers_.resized();
  if (ready <= 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return false;
  char bytes[256];
  const ssize_t count = read(fd_, bytes, sizeof bytes);
  if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) {
    throw TerminalError("the terminal has gone away");
  }
  if (count <= 0) return false;
  keys_.feed(std::string_view(bytes, static_cast<size_t>(count)));
  sequence_deadline_ = Clock::now() + kSequenceWait;
  return true;
}

std::optional<TerminalKey> TerminalKeySource::complete_key() {
  std::optional<TerminalKey> key = keys_.take(false);
  if (!key && keys_.has_pending_bytes() && Clock::now() >= sequence_deadline_) {
    key = keys_.take(true);
  }
  return key;
}

std::optional<TerminalKey> TerminalKeySource::next_key(int timeout_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (std::optional<TerminalKey> key = complete_key()) return key;
    int wait = timeout_ms < 0 ? -1 : ms_until(deadline);
    // The start of a sequence: its rest comes at once, or it is a key alone.
    if (keys_.has_pending_bytes()) {
      const int rest = ms_until(sequence_deadline_);
      wait = wait < 0 ? rest : std::min(wait, rest);
    }
    if (!read_input(wait) && timeout_ms >= 0 && Clock::now() >= deadline) return complete_key();
  }
}

bool TerminalKeySource::push_next_key(emu::BiosKeyboard& keyboard, int timeout_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const std::optional<TerminalKey> key = next_key(timeout_ms < 0 ? -1 : ms_until(deadline));
    if (!key) return false;
    if (key->kind == TerminalKey::Kind::bios_word) {
      keyboard.push(key->word);
      return true;
    }
    if (handlers_.next_medium) handlers_.next_medium();
  }
}

bool TerminalKeySource::supply_keys(emu::BiosKeyboard& keyboard, bool wait) {
  push_next_key(keyboard, wait ? -1 : 0);
  return true;
}

bool TerminalKeySource::wait_for_keys(emu::BiosKeyboard& keyboard, int timeout_ms) {
  push_next_key(keyboard, std::max(timeout_ms, 0));
  return true;
}

}  // namespace frontend
