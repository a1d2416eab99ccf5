/*
 * Writes text straight to the descriptor, with no buffer of its own, going on after short or
 * interrupted writes until all is out or one fails.
 */
#include "standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace launcher {

void write_standard_output(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      throw OutputError(std::string("cannot write to standard output: ") +
                        (written < 0 ? std::strerror(errno) : "nothing was taken"));
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
}

}  // namespace launcher
