/*
 * Turns a key script into BIOS key words in one left-to-right pass. The main loop looks at the
 * next character and picks a reader for a named or a typed key; each reader moves the shared
 * position past what it used. Faults throw at once with the position where the bad item starts, so
 * no partial list is returned.
 */
#include "key_script.h"

#include <optional>
#include <string>

#include "bios/bios_keys.h"
#include "bios/cp437.h"

namespace frontend {

using emu::bios_word_for_char;
using emu::bios_word_for_name;

namespace {

// Positions are zero-based byte offsets, reported from 1; a character of several bytes counts as
// several.
[[noreturn]] void fail(const std::string& what, size_t position) {
  throw KeyScriptError("key script, character " + std::to_string(position + 1) + ": " + what);
}

// Decodes one UTF-8 character at script[at], moving at past it.
char32_t next_code_point(std::string_view script, size_t& at) {
  const size_t start = at;
  const auto lead = static_cast<unsigned char>(script[at++]);
  if (lead < 0x80) return lead;
  // Extra is the number of continuation bytes; -1 marks a lead byte of 80h to BFh, which cannot
  // start a character.
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0 || lead > 0xF4) fail("not valid UTF-8", start);
  // The mask keeps the lead's payload bits: 1Fh, 0Fh or 07h for one, two or three extra bytes. C3h
  // A9h gives 3, then 3 << 6 | 29h = E9h.
  char32_t value = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if (at >= script.size()) fail("not valid UTF-8", start);
    const auto next = static_cast<unsigned char>(script[at++]);
    if ((next & 0xC0) != 0x80) fail("not valid UTF-8", start);
    value = value << 6 | (next & 0x3F);
  }
  return value;
}

uint16_t named_key(std::string_view script, size_t& at) {
  const size_t start = at;  // at the '<'
  const size_t close = script.find('>', start + 1);
  const size_t line_end = script.find_first_of("\r\n<", start + 1);
  // A name may not cross a line end or another '<'. When neither follows, line_end is npos, the
  // largest value, so only a missing '>' fails.
  if (close == std::string_view::npos || close > line_end) {
    fail("'<' without a closing '>' (write << for a plain '<')", start);
  }
  const std::string_view name = script.substr(start + 1, close - start - 1);
  const std::optional<uint16_t> word = bios_word_for_name(name);
  if (!word) fail("unknown key <" + std::string(name) + ">", start);
  at = close + 1;
  return *word;
}

uint16_t typed_key(std::string_view script, size_t& at) {
  const size_t start = at;
  const char32_t code_point = next_code_point(script, at);
  if (code_point == '\t') return bios_word_for_char('\t');
  if (code_point < 0x20 || code_point == 0x7F) {
    fail("control character; name the key in angle brackets", start);
  }
  const uint8_t character = emu::unicode_to_cp437(code_point);
  if (character < 0x20) fail("a character the keyboard cannot type", start);
  return bios_word_for_char(character);
}

}  // namespace

std::vector<uint16_t> parse_key_script(std::string_view script) {
  std::vector<uint16_t> words;
  size_t at = 0;
  while (at < script.size()) {
    const char c = script[at];
    if (c == '\r' || c == '\n') {
      ++at;
    } else if (c == '<' && at + 1 < script.size() && script[at + 1] == '<') {
      words.push_back(bios_word_for_char('<'));
      at += 2;
    } else if (c == '<') {
      words.push_back(named_key(script, at));
    } else {
      words.push_back(typed_key(script, at));
    }
  }
  return words;
}

}  // namespace frontend
