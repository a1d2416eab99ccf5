/*
 * Turns a typed character or a key's name into the 16-bit word a BIOS keyboard read returns.
 * Characters go through a scan code table indexed from the space character, names through a list
 * searched in order. Both are constant tables, so the lookups share no changing state.
 */
#include "bios/bios_keys.h"

#include <array>
#include <utility>

#include "bios/bios_keyboard.h"

namespace emu {

namespace {

// Scan codes of the printable ASCII characters on a US keyboard, from 0x20.
constexpr std::array<uint8_t, 95> kPrintableScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

// The three Ctrl-letter words equal what bios_word_for_char gives for 0Fh, 14h and 15h, so a
// change to one path needs the same in the other.
constexpr std::pair<std::string_view, uint16_t> kNamedKeys[] = {
    {"Enter", BIOS_KEY_ENTER},
    {"Esc", BIOS_KEY_ESC},
    {"Tab", BIOS_KEY_TAB},
    {"Shift-Tab", BIOS_KEY_SHIFT_TAB},
    {"Backspace", BIOS_KEY_BACKSPACE},
    {"Up", BIOS_KEY_UP},
    {"Down", BIOS_KEY_DOWN},
    {"Left", BIOS_KEY_LEFT},
    {"Right", BIOS_KEY_RIGHT},
    {"Home", BIOS_KEY_HOME},
    {"End", BIOS_KEY_END},
    {"Ins", BIOS_KEY_INS},
    {"Del", BIOS_KEY_DEL},
    {"Ctrl-End", BIOS_KEY_CTRL_END},
    {"PgUp", BIOS_KEY_PGUP},
    {"PgDn", BIOS_KEY_PGDN},
    {"F1", 0x3B00},
    {"F2", 0x3C00},
    {"F3", 0x3D00},
    {"F4", 0x3E00},
    {"F5", 0x3F00},
    {"F6", 0x4000},
    {"F7", 0x4100},
    {"F8", 0x4200},
    {"F9", 0x4300},
    {"F10", 0x4400},
    {"Ctrl-O", 0x180F},
    {"Ctrl-T", 0x1414},
    {"Ctrl-U", 0x1615},
    {"Ctrl-Break", BiosKeyboard::CTRL_BREAK},
};

}  // namespace

uint16_t bios_word_for_char(uint8_t character) {
  switch (character) {
    case 0x0D:
      return BIOS_KEY_ENTER;
    case 0x1B:
      return BIOS_KEY_ESC;
    case 0x09:
      return BIOS_KEY_TAB;
    case 0x08:
      return BIOS_KEY_BACKSPACE;
    default:
      break;
  }
  if (character >= 0x20 && character < 0x7F) {
    // 'A' is 41h, entry 33 of the table, scan code 1Eh, so the word is 1E41h.
    return static_cast<uint16_t>(kPrintableScan[character - 0x20] << 8 | character);
  }
  if (character >= 0x01 && character <= 0x1A) {  // Ctrl and a letter
    // Ctrl-A is 01h and takes the entry of 'a', giving 1E01h.
    return static_cast<uint16_t>(kPrintableScan['a' + character - 1 - 0x20] << 8 | character);
  }
  // 00h, 1Ch to 1Fh and 7Fh upwards end here with scan code 0.
  return character;
}

std::optional<uint16_t> bios_word_for_name(std::string_view name) {
  for (const auto& [key_name, word] : kNamedKeys) {
    if (key_name == name) return word;
  }
  return std::nullopt;
}

}  // namespace emu
