// BIOS keyboard words (scan code high, character low) for the keys the
// front ends can produce, as a US keyboard gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace emu {

// The word for a typed character (code page 437). Characters of the US
// layout carry their key's scan code; control characters Ctrl-A to Ctrl-Z
// carry their letter's. Others, as typed with Alt and the keypad, carry 0.
uint16_t bios_word_for_char(uint8_t character);

// The word for a special key by its name in key scripts ("Enter", "F1",
// "Ctrl-End", ...), or nothing for an unknown name. Case matters.
std::optional<uint16_t> bios_word_for_name(std::string_view name);

}  // namespace emu

// Words of the special keys that other code names; prefixed, as the seam's
// constants are.
enum : uint16_t {
  BIOS_KEY_ENTER = 0x1C0D,
  BIOS_KEY_ESC = 0x011B,
  BIOS_KEY_TAB = 0x0F09,
  BIOS_KEY_SHIFT_TAB = 0x0F00,
  BIOS_KEY_BACKSPACE = 0x0E08,
  BIOS_KEY_UP = 0x4800,
  BIOS_KEY_DOWN = 0x5000,
  BIOS_KEY_LEFT = 0x4B00,
  BIOS_KEY_RIGHT = 0x4D00,
  BIOS_KEY_HOME = 0x4700,
  BIOS_KEY_END = 0x4F00,
  BIOS_KEY_INS = 0x5200,
  BIOS_KEY_DEL = 0x5300,
  BIOS_KEY_CTRL_END = 0x7500,
  BIOS_KEY_PGUP = 0x4900,
  BIOS_KEY_PGDN = 0x5100,
  BIOS_KEY_F1 = 0x3B00,  // F1 to F10 follow in order, up to 0x4400
};
