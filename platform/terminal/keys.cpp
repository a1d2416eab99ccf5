#include "keys.h"

#include <vector>

#include "bios/bios_keys.h"
#include "bios/cp437.h"

namespace frontend {

using emu::bios_word_for_char;

namespace {

constexpr uint16_t kNone = 0;  // a sequence that stands for no key
constexpr uint16_t kNextMedium = 0xFFFF;

// The outcome of looking at the front of the buffer.
struct Decoded {
  size_t length = 0;  // 0: incomplete, wait for more bytes
  uint16_t word = kNone;
};

uint16_t function_key(int number) {
  if (number == 12) return kNextMedium;
  if (number < 1 || number > 10) return kNone;
  return static_cast<uint16_t>(BIOS_KEY_F1 + ((number - 1) << 8));
}

bool ctrl_held(int modifier) {
  return modifier >= 2 && ((modifier - 1) & 4) != 0;
}

uint16_t end_key(int modifier) {
  return ctrl_held(modifier) ? BIOS_KEY_CTRL_END : BIOS_KEY_END;
}

// Final letters of CSI and SS3 sequences: arrows, Home, End, F1 to F4.
uint16_t letter_key(char final, int modifier) {
  switch (final) {
    case 'A':
      return BIOS_KEY_UP;
    case 'B':
      return BIOS_KEY_DOWN;
    case 'C':
      return BIOS_KEY_RIGHT;
    case 'D':
      return BIOS_KEY_LEFT;
    case 'H':
      return BIOS_KEY_HOME;
    case 'F':
      return end_key(modifier);
    case 'Z':
      return BIOS_KEY_SHIFT_TAB;
    case 'M':
      return BIOS_KEY_ENTER;  // keypad Enter in application mode
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return function_key(final - 'P' + 1);
    default:
      return kNone;
  }
}

// CSI n ~ (and rxvt's CSI n ^ for Ctrl): editing and function keys.
uint16_t tilde_key(int number, int modifier) {
  switch (number) {
    case 1:
    case 7:
      return BIOS_KEY_HOME;
    case 2:
      return BIOS_KEY_INS;
    case 3:
      return BIOS_KEY_DEL;
    case 4:
    case 8:
      return end_key(modifier);
    case 5:
      return BIOS_KEY_PGUP;
    case 6:
      return BIOS_KEY_PGDN;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return function_key(number - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return function_key(number - 11);
    case 24:
      return function_key(12);
    default:
      return kNone;
  }
}

Decoded csi(std::string_view b) {  // b starts with ESC [
  if (b.size() < 3) return {};
  if (b[2] == '[') {  // Linux console F1 to F5: ESC [ [ A..E
    if (b.size() < 4) return {};
    const char letter = b[3];
    return {4, letter >= 'A' && letter <= 'E' ? function_key(letter - 'A' + 1) : kNone};
  }
  std::vector<int> params{0};
  for (size_t i = 2; i < b.size(); ++i) {
    const char c = b[i];
    if (c >= '0' && c <= '9') {
      params.back() = params.back() * 10 + (c - '0');
    } else if (c == ';') {
      params.push_back(0);
    } else if (c == '^') {  // rxvt: the key with Ctrl
      return {i + 1, tilde_key(params[0], 5)};
    } else if (c >= 0x40 && c <= 0x7E) {
      const int modifier = params.size() > 1 ? params[1] : 0;
      if (c == '~') return {i + 1, tilde_key(params[0], modifier)};
      return {i + 1, letter_key(c, modifier)};
    } else if (c < 0x20 || c > 0x3F) {
      return {i, kNone};  // not a sequence after all; drop what came
    }
  }
  return {};
}

Decoded ss3(std::string_view b) {  // b starts with ESC O
  if (b.size() < 3) return {};
  size_t at = 2;
  int modifier = 0;
  while (at < b.size() && b[at] >= '0' && b[at] <= '9') modifier = modifier * 10 + (b[at++] - '0');
  if (at >= b.size()) return {};
  return {at + 1, letter_key(b[at], modifier)};
}

Decoded utf8(std::string_view b) {
  const auto lead = static_cast<unsigned char>(b[0]);
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1 || lead > 0xF4) return {1, kNone};
  if (b.size() < length) return {};
  char32_t value = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(b[i]);
    if ((next & 0xC0) != 0x80) return {i, kNone};
    value = value << 6 | (next & 0x3F);
  }
  const uint8_t character = emu::unicode_to_cp437(value);
  if (character < 0x80) return {length, kNone};
  return {length, bios_word_for_char(character)};
}

Decoded decode(std::string_view b) {
  const auto first = static_cast<unsigned char>(b[0]);
  if (first == 0x1B) {
    if (b.size() < 2) return {};
    if (b[1] == '[') return csi(b);
    if (b[1] == 'O') return ss3(b);
    return {1, BIOS_KEY_ESC};  // Esc, then whatever followed it
  }
  if (first >= 0x80) return utf8(b);
  if (first == 0x7F || first == 0x08) return {1, BIOS_KEY_BACKSPACE};
  if (first == 0x0A) return {1, BIOS_KEY_ENTER};
  if (first == 0x00 || (first >= 0x1C && first < 0x20)) return {1, kNone};
  return {1, bios_word_for_char(first)};
}

}  // namespace

std::optional<TerminalKey> TerminalKeys::take(bool flush) {
  while (!buffer_.empty()) {
    Decoded decoded = decode(buffer_);
    if (decoded.length == 0) {
      if (!flush) return std::nullopt;
      // No more bytes are coming: a lone Esc is the Esc key; a partial
      // sequence is dropped.
      decoded = buffer_ == "\x1b" ? Decoded{1, BIOS_KEY_ESC} : Decoded{buffer_.size(), kNone};
    }
    buffer_.erase(0, decoded.length);
    if (decoded.word == kNextMedium) return TerminalKey{TerminalKey::Kind::next_medium, 0};
    if (decoded.word != kNone) return TerminalKey{TerminalKey::Kind::bios_word, decoded.word};
  }
  return std::nullopt;
}

}  // namespace frontend
