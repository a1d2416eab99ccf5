// How the terminal shows attribute bytes, and its status line.
#include <gtest/gtest.h>

#include "cell_style.h"
#include "status_line.h"

using frontend::CellStyle;

namespace {

// Flags that are not passed, and those without a parameter here, such as underline, keep what
// CellStyle starts with or false.
CellStyle style(int fg, int bg, bool bold = false, bool blink = false) {
  CellStyle s;
  s.foreground = fg;
  s.background = bg;
  s.bold = bold;
  s.blink = blink;
  return s;
}

// The PC counts blue as 1 and red as 4, the terminal the other way round, so those two bits change
// places. 0xCE has background 4, which becomes 1, and foreground 14, which becomes 3 plus 8 for
// bright, thus 11; its top bit is blink. With eight colours there is no 11, so bright turns into
// bold on colour 3.
TEST(CellStyle, ColourAttributesOnSixteenAndEightColours) {
  const struct {
    uint8_t attribute;
    CellStyle sixteen;
    CellStyle eight;
  } cases[] = {
      {0x07, style(7, 0), style(7, 0)},                            // light grey on black
      {0x70, style(0, 7), style(0, 7)},                            // black on light grey
      {0x0F, style(15, 0), style(7, 0, true)},                     // bright white
      {0x17, style(7, 4), style(7, 4)},                            // grey on blue
      {0xCE, style(11, 1, false, true), style(3, 1, true, true)},  // blinking yellow on red
      {0x21, style(4, 2), style(4, 2)},                            // blue on green
      {0x36, style(3, 6), style(3, 6)},                            // brown on cyan
      {0x5C, style(9, 5), style(1, 5, true)},                      // light red on magenta
  };
  for (const auto& c : cases) {
    // The cast to int makes a failure print the attribute as a number, not as a character.
    EXPECT_EQ(frontend::colour_cell_style(c.attribute, 256), c.sixteen) << int(c.attribute);
    EXPECT_EQ(frontend::colour_cell_style(c.attribute, 8), c.eight) << int(c.attribute);
  }
}

// Colours don't carry over to monochrome: 0x17 looks the same as 0x07. Foreground 1 means
// underline, and the bright bit adds bold to it in 0x09. 0x70 is reverse, 0x00 is invisible, and
// the top bit of 0x87 is blink.
TEST(CellStyle, MonochromeAttributes) {
  const struct {
    uint8_t attribute;
    bool bold, blink, underline, reverse, invisible;
  } cases[] = {
      {0x07, false, false, false, false, false}, {0x0F, true, false, false, false, false},
      {0x70, false, false, false, true, false},  {0x01, false, false, true, false, false},
      {0x09, true, false, true, false, false},   {0x87, false, true, false, false, false},
      {0x00, false, false, false, false, true},  {0x17, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    const CellStyle s = frontend::mono_cell_style(c.attribute);
    // Foreground and background stay 7 and 0 even for 0x70, whose swap is expressed by the reverse
    // flag alone.
    EXPECT_EQ(s.foreground, 7) << int(c.attribute);
    EXPECT_EQ(s.background, 0) << int(c.attribute);
    EXPECT_EQ(s.bold, c.bold) << int(c.attribute);
    EXPECT_EQ(s.blink, c.blink) << int(c.attribute);
    EXPECT_EQ(s.underline, c.underline) << int(c.attribute);
    EXPECT_EQ(s.reverse, c.reverse) << int(c.attribute);
    EXPECT_EQ(s.invisible, c.invisible) << int(c.attribute);
  }
}

// These drives give no next diskette, so no part announces one. An empty list gets a text of its
// own instead of an empty line.
TEST(StatusLine, NamesEachDrivesDisketteAndTheHotKey) {
  EXPECT_EQ(frontend::status_line({{'A', {"/x/disk1", "/x/disk2"}, 1}}, 'A'),
            "A: diskette 2 of 2 (disk2)   F12: next diskette in A:");
  EXPECT_EQ(frontend::status_line({{'A', {"/x/one"}, 0}, {'B', {"/y/a", "/y/b", "/y/c"}, 2}}, 'A'),
            "A: diskette 1 of 1 (one)   B: diskette 3 of 3 (c)   F12: next diskette in A:");
  EXPECT_EQ(frontend::status_line({}, 0), "no diskette drive");
  // A name of 200 characters can't fit, and with no width passed the line must come out at exactly
  // 80.
  const std::string long_name(200, 'n');
  EXPECT_EQ(frontend::status_line({{'A', {"/" + long_name}, 0}}, 'A').size(), 80u);
}

}  // namespace
