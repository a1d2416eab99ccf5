// The screen's characters for a terminal whose locale is not UTF-8: lines
// and blocks in the terminal's own line-drawing set, everything else in
// plain ASCII where the locale has no character for it.
#pragma once

#include <cstdint>
#include <string_view>

namespace frontend {

struct NarrowGlyph {
  char line_drawing;  // the terminal's line-drawing letter (ACS), or 0
  char ascii;         // the nearest ASCII character: always printable
};

// How a code page 437 byte is drawn without Unicode. Bytes 20h-7Eh are
// ASCII and stand for themselves.
NarrowGlyph narrow_glyph(uint8_t character);

// The letters whose line-drawing characters the terminal has: the first of
// each pair of its acsc capability.
bool has_line_drawing(std::string_view acsc, char letter);

}  // namespace frontend
