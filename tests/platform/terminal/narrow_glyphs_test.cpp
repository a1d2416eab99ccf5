// The screen's characters for a terminal whose locale is not UTF-8.
#include "narrow_glyphs.h"

#include <gtest/gtest.h>

#include <string>

#include "bios/cp437.h"

using frontend::narrow_glyph;

namespace {

TEST(NarrowGlyphs, TheFramesTakeTheTerminalsLineDrawing) {
  // The installer's double frame and single boxes, corners first.
  const struct {
    uint8_t character;
    char letter;
    char ascii;
  } cases[] = {
      {0xC9, 'l', '+'}, {0xBB, 'k', '+'}, {0xC8, 'm', '+'}, {0xBC, 'j', '+'}, {0xCD, 'q', '='},
      {0xBA, 'x', '|'}, {0xDA, 'l', '+'}, {0xBF, 'k', '+'}, {0xC0, 'm', '+'}, {0xD9, 'j', '+'},
      {0xC4, 'q', '-'}, {0xB3, 'x', '|'}, {0xC5, 'n', '+'}, {0xCC, 't', '+'}, {0xB9, 'u', '+'},
      {0xCA, 'v', '+'}, {0xCB, 'w', '+'}, {0xB1, 'a', '#'}, {0xDB, '0', '#'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(narrow_glyph(c.character).line_drawing, c.letter) << int(c.character);
    EXPECT_EQ(narrow_glyph(c.character).ascii, c.ascii) << int(c.character);
  }
}

TEST(NarrowGlyphs, EveryByteHasPrintableAsciiAndAsciiStandsForItself) {
  for (int byte = 0; byte < 256; ++byte) {
    const auto glyph = narrow_glyph(static_cast<uint8_t>(byte));
    EXPECT_GE(glyph.ascii, 0x20) << byte;
    EXPECT_LE(glyph.ascii, 0x7E) << byte;
    if (byte >= 0x20 && byte < 0x7F) {
      EXPECT_EQ(glyph.ascii, byte);
      EXPECT_EQ(glyph.line_drawing, 0) << byte;
    }
  }
  // Letters keep their letter without the accent.
  EXPECT_EQ(narrow_glyph(0x82).ascii, 'e');  // é
  EXPECT_EQ(narrow_glyph(0x9A).ascii, 'U');  // Ü
  EXPECT_EQ(narrow_glyph(0xA5).ascii, 'N');  // Ñ
  EXPECT_EQ(narrow_glyph(0x00).ascii, ' ');
}

TEST(NarrowGlyphs, EveryLineDrawingLetterStandsForALineOrSymbolGlyph) {
  // Each byte given a line-drawing letter shows, in Unicode, a box, block,
  // arrow or one of the few symbols the set has: nothing a letter or digit.
  for (int byte = 0; byte < 256; ++byte) {
    const auto glyph = narrow_glyph(static_cast<uint8_t>(byte));
    if (glyph.line_drawing == 0) continue;
    const char32_t shown = emu::cp437_to_unicode(static_cast<uint8_t>(byte));
    EXPECT_TRUE(shown >= 0x2190 || shown == 0xB0 || shown == 0xB1 || shown == 0xA3 ||
                shown == 0xB7 || shown == 0x3C0 || shown == 0x2022)
        << byte;
  }
}

TEST(NarrowGlyphs, LineDrawingLettersAreThoseTheTerminalLists) {
  const std::string vt100 = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  EXPECT_TRUE(frontend::has_line_drawing(vt100, 'q'));
  EXPECT_TRUE(frontend::has_line_drawing(vt100, 'l'));
  EXPECT_FALSE(frontend::has_line_drawing(vt100, '0'));  // no block
  EXPECT_FALSE(frontend::has_line_drawing("", 'q'));
  // Only the first of each pair names a letter.
  EXPECT_FALSE(frontend::has_line_drawing("+q", 'q'));
  EXPECT_TRUE(frontend::has_line_drawing("+\x10q\xc4", 'q'));
}

}  // namespace
