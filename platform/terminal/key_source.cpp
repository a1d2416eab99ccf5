#include "key_source.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "session.h"
#include "signals.h"

namespace frontend {

namespace {

// How long the rest of an escape sequence may take to arrive before a lone
// Esc counts as the Esc key.
constexpr int kEscapeWaitMs = 40;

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
  if (count > 0) keys_.feed(std::string_view(bytes, static_cast<size_t>(count)));
  return count > 0;
}

bool TerminalKeySource::supply_keys(emu::BiosKeyboard& keyboard, bool) {
  for (;;) {
    std::optional<TerminalKey> key = keys_.take(false);
    // The start of a sequence: its rest comes at once, or it is a key alone.
    if (!key && keys_.has_pending_bytes() && !read_input(kEscapeWaitMs)) key = keys_.take(true);
    if (!key) {
      if (!keys_.has_pending_bytes()) read_input(-1);
    } else if (key->kind == TerminalKey::Kind::next_medium) {
      if (handlers_.next_medium) handlers_.next_medium();
    } else {
      keyboard.push(key->word);
      return true;
    }
  }
}

}  // namespace frontend
