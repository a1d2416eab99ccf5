/*
 * Checks the layer that puts characters and attributes into video memory: colour letters, cell
 * offsets, the two put routines and the clearing of the screen. A letter is looked up in the
 * colour or the monochrome table, as scr_state.colour_table says, and the attribute found is
 * stored beside each character. The routines here count rows and columns from 0, while cells_text
 * and attr_at count from 1.
 */
#include "screen/output.h"

#include <gtest/gtest.h>

#include <cstring>

#include "screen/adapter.h"
#include "screen_support.h"

using qz5test::adapter_config;
using qz5test::attr_at;
using qz5test::cells_text;

TEST(ColourMapping, LettersMapThroughTheTableInForce) {
  struct Case {
    uint16_t letter;
    uint8_t colour;
    uint8_t mono;
  };
  // Only the low seven bits of the letter count, in either case: 0x142 and 0xC2 both come down to
  // 0x42, which is B. A letter that isn't in the table gets the attribute of N.
  const Case cases[] = {
      {'N', 0x47, 0x07},  {'R', 0x71, 0x70}, {'H', 0x4F, 0x0F}, {'B', 0xCE, 0x87},
      {'U', 0x07, 0x01},  {'I', 0x8F, 0x8F}, {'S', 0xF0, 0xF0}, {'T', 0xF8, 0xF8},
      {'n', 0x47, 0x07},  {'r', 0x71, 0x70}, {'h', 0x4F, 0x0F}, {'b', 0xCE, 0x87},
      {'u', 0x07, 0x01},  {'i', 0x8F, 0x8F}, {'s', 0xF0, 0xF0}, {'t', 0xF8, 0xF8},
      {' ', 0x47, 0x07},  {'X', 0x47, 0x07}, {'7', 0x47, 0x07}, {0x142, 0xCE, 0x87},
      {0xC2, 0xCE, 0x87},
  };
  // The table is switched by hand, as the mapping needs no machine and no detection.
  scr_state.colour_table = 0xFFFF;
  for (const Case& c : cases) EXPECT_EQ(scr_map_colour(c.letter), c.colour) << char(c.letter);
  scr_state.colour_table = 0;
  for (const Case& c : cases) EXPECT_EQ(scr_map_colour(c.letter), c.mono) << char(c.letter);
}

TEST(ColourMapping, RewrittenEntriesRestyleWhatIsDrawnInTheirLetters) {
  scr_state.colour_table = 0xFFFF;
  scr_colour_attrs[0] = 0x07;
  scr_colour_attrs[1] = 0x70;
  scr_colour_attrs[2] = 0x0F;
  // Entries follow the order of scr_colour_letters, so index 4 is U. B at index 3 isn't rewritten
  // and keeps 0xCE, while the unknown Q follows the new entry of N.
  scr_colour_attrs[4] = 0x17;
  EXPECT_EQ(scr_map_colour('N'), 0x07);
  EXPECT_EQ(scr_map_colour('R'), 0x70);
  EXPECT_EQ(scr_map_colour('H'), 0x0F);
  EXPECT_EQ(scr_map_colour('U'), 0x17);
  EXPECT_EQ(scr_map_colour('B'), 0xCE);
  EXPECT_EQ(scr_map_colour('Q'), 0x07);
  EXPECT_EQ(std::memcmp(scr_colour_letters, "NRHBUIST", 8), 0);
}

TEST(CellLayout, RowsAreOneHundredSixtyBytes) {
  EXPECT_EQ(scr_cell_offset(0, 0), 0);
  EXPECT_EQ(scr_cell_offset(0, 79), 158);
  EXPECT_EQ(scr_cell_offset(1, 0), 160);
  // The last cell is 24 * 160 + 79 * 2 = 3998, so the page ends at byte 4000.
  EXPECT_EQ(scr_cell_offset(24, 79), 3998);
}

TEST(PutChars, RunsOnIntoTheNextRow) {
  emu::Machine machine({});
  scr_put_chars(0, 78, 'H', "abcde", 5);
  EXPECT_EQ(cells_text(machine, 1, 79, 2), "ab");
  EXPECT_EQ(cells_text(machine, 2, 1, 3), "cde");
  EXPECT_EQ(cells_text(machine, 2, 4, 1), " ");
  EXPECT_EQ(attr_at(machine, 1, 79), 0x4F);
  EXPECT_EQ(attr_at(machine, 2, 3), 0x4F);
  EXPECT_EQ(attr_at(machine, 2, 4), 0x07);  // the mode set's blank
}

TEST(PutChars, NeverWritesBeyondTheLastCellOfThePage) {
  emu::Machine machine({});
  scr_detect();
  far_write16(0xB800, 4000, 0x1234);
  // A second mark in the last word of the segment is there for offsets that wrap round at 64K.
  far_write16(0xB800, 0xFFFE, 0x5678);
  scr_put_chars(24, 78, 'N', "abcde", 5);
  EXPECT_EQ(cells_text(machine, 25, 79, 2), "ab");
  EXPECT_EQ(far_read16(0xB800, 4000), 0x1234);
  scr_put_chars(25, 0, 'N', "abcde", 5);
  // Rows outside the page must write nothing at all, even where row and column are so large that
  // the offset would overflow 16 bits.
  scr_put_chars(0xFFFF, 0xFFFF, 'N', "abcde", 5);
  // Three attributes from the last cell on: one is set and two are dropped.
  scr_put_attrs(24, 79, 0x70, 3);
  EXPECT_EQ(attr_at(machine, 25, 80), 0x70);
  EXPECT_EQ(far_read16(0xB800, 4000), 0x1234);
  EXPECT_EQ(far_read16(0xB800, 0xFFFE), 0x5678);
}

TEST(PutChars, CountZeroWritesNothing) {
  emu::Machine machine({});
  scr_detect();
  std::vector<std::string> before = machine.video.screen_text();
  scr_put_chars(3, 3, 'N', "abc", 0);
  EXPECT_EQ(machine.video.screen_text(), before);
}

TEST(PutAttrs, SetsAttributesAndLeavesCharacters) {
  emu::Machine machine({});
  scr_put_chars(4, 10, 'N', "text", 4);
  // Column 11 from 0 is the "e" of "text", so "e" and "x" change and both letters "t" keep 0x47.
  scr_put_attrs(4, 11, 0x1E, 2);
  EXPECT_EQ(cells_text(machine, 5, 11, 4), "text");
  EXPECT_EQ(attr_at(machine, 5, 11), 0x47);
  EXPECT_EQ(attr_at(machine, 5, 12), 0x1E);
  EXPECT_EQ(attr_at(machine, 5, 13), 0x1E);
  EXPECT_EQ(attr_at(machine, 5, 14), 0x47);
}

TEST(ClearScreen, FillsTheWholePageWithBlanksInN) {
  emu::Machine machine({});
  scr_detect();
  qz5test::fill_pattern(0xB800);
  far_write16(0xB800, 4000, 0x1234);
  // Entry 0 belongs to N. Rewriting it after setup shows that clearing looks the attribute up at
  // the time of the call.
  scr_colour_attrs[0] = 0x07;
  scr_clear();
  for (unsigned row = 0; row < 25; ++row) {
    EXPECT_EQ(machine.video.row_text(row), std::string(80, ' '));
    // Each cell gives two hex digits, so a whole row in 0x07 reads as "07" eighty times.
    EXPECT_EQ(machine.video.row_attrs(row), [] {
      std::string attrs;
      for (int i = 0; i < 80; ++i) attrs += "07";
      return attrs;
    }());
  }
  EXPECT_EQ(far_read16(0xB800, 4000), 0x1234);
}
