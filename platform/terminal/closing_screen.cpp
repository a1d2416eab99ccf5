#include "closing_screen.h"

#include <algorithm>
#include <cwchar>

#include "bios/cp437.h"
#include "narrow_glyphs.h"

namespace frontend {

namespace {

// Bytes that show as nothing: the blank, the null and the no-break space.
bool blank(char character) {
  const auto byte = static_cast<unsigned char>(character);
  return byte == 0x20 || byte == 0x00 || byte == 0xFF;
}

size_t shown_length(const std::string& row) {
  size_t length = row.size();
  while (length > 0 && blank(row[length - 1])) --length;
  return length;
}

void append_glyph(std::string& text, uint8_t character, bool utf8) {
  if (blank(static_cast<char>(character))) {
    text += ' ';
  } else if (utf8) {
    emu::append_utf8(text, emu::cp437_to_unicode(character));
  } else if (character >= 0x20 && character < 0x7F) {
    text += static_cast<char>(character);
  } else {
    // The locale's own character where it has one; ASCII otherwise (the
    // line-drawing set would need the terminal's shift).
    const int own = std::wctob(static_cast<wint_t>(emu::cp437_to_unicode(character)));
    text += own != EOF && own >= 0x80 ? static_cast<char>(own) : narrow_glyph(character).ascii;
  }
}

}  // namespace

std::string closing_screen_text(const std::vector<std::string>& rows,
                                const ClosingTerminal& terminal) {
  size_t last = rows.size();
  while (last > 0 && shown_length(rows[last - 1]) == 0) --last;
  const size_t width = terminal.width > 0 ? static_cast<size_t>(terminal.width) : 0;
  std::string text;
  for (size_t row = 0; row < last; ++row) {
    const size_t length = std::min(shown_length(rows[row]), width);
    for (size_t column = 0; column < length; ++column) {
      append_glyph(text, static_cast<uint8_t>(rows[row][column]), terminal.utf8);
    }
    if (length < width || !terminal.margin_wraps) text += '\n';
  }
  return text;
}

}  // namespace frontend
