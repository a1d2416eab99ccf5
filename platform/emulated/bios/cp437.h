// Code page 437, the PC's character set, to Unicode and back. Video memory
// holds CP437 bytes; the screen-as-text view and the terminal show Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

// The glyph a PC shows for the byte. The control range 01h-1Fh and 7Fh give
// their display symbols (smileys, arrows, ...); 00h shows as a blank, U+0020.
char32_t cp437_to_unicode(uint8_t byte);

// The byte whose glyph is the code point, or 0 when CP437 has none.
uint8_t unicode_to_cp437(char32_t code_point);

// Appends the code point to text as UTF-8.
void append_utf8(std::string& text, char32_t code_point);

// CP437 bytes as a UTF-8 text.
std::string cp437_to_utf8(std::string_view bytes);

// The characters of a UTF-8 text such as the screen's rows, each as its
// bytes, by the length its lead byte gives (the text is taken as well
// formed: a stray continuation byte is a character of its own).
std::vector<std::string_view> utf8_characters(std::string_view text);

}  // namespace emu
