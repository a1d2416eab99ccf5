// Terminal input to BIOS keyboard words. Understands the sequences of
// xterm and its kin, VT terminals and the Linux console, and UTF-8 text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace frontend {

// A decoded key: a BIOS word for the program, or the front end's own
// hot-key (F12) that inserts the next diskette.
struct TerminalKey {
  enum class Kind { bios_word, next_medium };
  Kind kind = Kind::bios_word;
  uint16_t word = 0;
  friend bool operator==(const TerminalKey&, const TerminalKey&) = default;
};

class TerminalKeys {
 public:
  void feed(std::string_view bytes) { buffer_ += bytes; }
  // The next complete key. A sequence that may still be growing (a lone
  // Esc, a partial escape sequence or character) waits for more bytes
  // unless `flush` says that no more are coming soon; then it is taken as
  // it stands. Unknown sequences are dropped.
  std::optional<TerminalKey> take(bool flush);
  bool has_pending_bytes() const { return !buffer_.empty(); }

 private:
  std::string buffer_;
};

}  // namespace frontend
