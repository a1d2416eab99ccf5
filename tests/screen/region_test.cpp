/*
 * Checks how rectangles of text cells are saved, cleared and restored on an emulated machine whose
 * page sits at segment B800h. Most tests prepare the page, call the region functions, then compare
 * cells or cursor with what they expect. Bounds go in as top row, bottom row, left column, right
 * column, counted from 1. A saved record is seven bytes of bounds, page and cursor, then character
 * and attribute pairs; clearing and restoring take their rectangle from its start.
 */
#include "screen/region.h"

#include <gtest/gtest.h>

#include <vector>

#include "screen/adapter.h"
#include "screen/draw.h"
#include "screen/output.h"
#include "screen_support.h"

namespace {

std::vector<uint16_t> page(uint16_t segment) {
  std::vector<uint16_t> cells;
  // 80 columns by 25 rows is 2000 cells of two bytes, so the last read is at offset 3998.
  for (uint16_t cell = 0; cell < 2000; ++cell) cells.push_back(far_read16(segment, cell * 2));
  return cells;
}

}  // namespace

TEST(Region, SavingTheStatusRowGivesAOneHundredSixtySevenByteRecord) {
  emu::Machine machine({});
  scr_detect();
  qz5test::fill_pattern(0xB800);
  bios_set_cursor_position(10, 46);
  // Seven header bytes and 80 cells of two bytes make 167; the eight EEh bytes after them expose
  // an overrun.
  std::vector<uint8_t> save(167 + 8, 0xEE);
  scr_save_region(25, 25, 1, 80, save.data());
  EXPECT_EQ(save[0], 25);
  EXPECT_EQ(save[1], 25);
  EXPECT_EQ(save[2], 1);
  EXPECT_EQ(save[3], 80);
  EXPECT_EQ(save[4], 0);   // page
  EXPECT_EQ(save[5], 46);  // column
  EXPECT_EQ(save[6], 10);  // row
  for (uint16_t column = 0; column < 80; ++column) {
    // Row 25 starts after 24 rows of 160 bytes, at 3840.
    uint16_t cell = far_read16(0xB800, static_cast<uint16_t>(3840 + column * 2));
    ASSERT_EQ(save[7 + column * 2], cell & 0xFF);
    ASSERT_EQ(save[8 + column * 2], cell >> 8);
  }
  EXPECT_EQ(save[167], 0xEE);  // not a byte more
}

TEST(Region, SaveClearRestoreLeavesScreenAndCursorAsTheyWere) {
  emu::Machine machine({});
  scr_detect();
  qz5test::fill_pattern(0xB800);
  bios_set_cursor_position(3, 5);
  std::vector<uint16_t> before = page(0xB800);
  std::vector<uint8_t> save(7 + 2 * 80);
  scr_save_region(25, 25, 1, 80, save.data());
  scr_clear_region(save.data());
  EXPECT_EQ(machine.video.row_text(24), std::string(80, ' '));
  scr_write(25, 1, 'H', "A MESSAGE");
  bios_set_cursor_position(20, 20);
  scr_restore_region(save.data());
  EXPECT_EQ(page(0xB800), before);
  EXPECT_EQ(machine.video.cursor().row, 3);
  EXPECT_EQ(machine.video.cursor().column, 5);
}

TEST(Region, ClearUsesTheAttributeNHasAtTheTimeAndLeavesTheCursor) {
  emu::Machine machine({});
  scr_detect();
  qz5test::fill_pattern(0xB800);
  bios_set_cursor_position(1, 2);
  // Changed after scr_detect, to show that the clear reads the table when it is called.
  scr_colour_attrs[0] = 0x07;
  const ScreenRect rect{2, 4, 10, 12};
  scr_clear_region(reinterpret_cast<const uint8_t*>(&rect));
  for (unsigned row = 2; row <= 4; ++row) {
    // The text covers columns 9 to 13; the pattern's characters are ASCII, one byte each in UTF-8,
    // so substr(1, 3) is columns 10 to 12.
    EXPECT_EQ(qz5test::cells_text(machine, row, 9, 5).substr(1, 3), "   ");
    for (unsigned column = 10; column <= 12; ++column) {
      EXPECT_EQ(qz5test::attr_at(machine, row, column), 0x07);
    }
    EXPECT_NE(qz5test::attr_at(machine, row, 9), 0x07);
    EXPECT_NE(qz5test::cells_text(machine, row, 13, 1), " ");
  }
  EXPECT_EQ(machine.video.cursor().row, 1);
  EXPECT_EQ(machine.video.cursor().column, 2);
}

TEST(Region, OneCellRectangleSavesClearsAndRestoresThatCell) {
  emu::Machine machine({});
  scr_write(12, 40, 'H', "QRS");
  std::vector<uint16_t> before = page(0xB800);
  uint8_t save[7 + 2];
  // Column 41 holds the R, the middle of the three letters written from column 40.
  scr_save_region(12, 12, 41, 41, save);
  EXPECT_EQ(save[7], 'R');
  EXPECT_EQ(save[8], 0x4F);
  scr_clear_region(save);
  EXPECT_EQ(qz5test::cells_text(machine, 12, 40, 3), "Q S");
  scr_restore_region(save);
  EXPECT_EQ(page(0xB800), before);
}

TEST(Region, GeometryGivesOffsetWidthAndHeight) {
  RectGeometry geometry = scr_rect_geometry(25, 25, 1, 80);
  EXPECT_EQ(geometry.offset, 3840);
  EXPECT_EQ(geometry.width, 80);
  EXPECT_EQ(geometry.height, 1);
  geometry = scr_rect_geometry(3, 7, 21, 58);
  // Both bounds count: rows 3 to 7 are 5 and columns 21 to 58 are 38.
  EXPECT_EQ(geometry.offset, 2 * 160 + 20 * 2);
  EXPECT_EQ(geometry.width, 38);
  EXPECT_EQ(geometry.height, 5);
  // Reversed rectangles are empty rather than 250-odd rows or columns.
  EXPECT_EQ(scr_rect_geometry(7, 3, 21, 58).height, 0);
  EXPECT_EQ(scr_rect_geometry(3, 7, 58, 21).width, 0);
}

TEST(Region, ReversedRectangleMovesNothing) {
  emu::Machine machine({});
  scr_detect();
  qz5test::fill_pattern(0xB800);
  std::vector<uint16_t> before = page(0xB800);
  std::vector<uint8_t> save(7 + 16, 0xEE);
  scr_save_region(7, 3, 10, 11, save.data());
  EXPECT_EQ(save[7], 0xEE);
  scr_clear_region(save.data());
  scr_restore_region(save.data());
  EXPECT_EQ(page(0xB800), before);
}

TEST(Region, CellsPastTheEndOfThePageAreSkipped) {
  emu::Machine machine({});
  scr_detect();
  // Offset 4000 is 25 * 160, the first byte after the page, where row 26 would start.
  far_write16(0xB800, 4000, 0x1234);
  far_write16(0xB800, 4000 + 160, 0x5678);
  std::vector<uint8_t> save(7 + 2 * 2 * 80, 0xEE);
  scr_save_region(25, 26, 1, 80, save.data());
  EXPECT_EQ(save[7 + 160], 0xEE);  // row 26 was not read
  scr_clear_region(save.data());
  EXPECT_EQ(far_read16(0xB800, 4000), 0x1234);
  EXPECT_EQ(far_read16(0xB800, 4000 + 160), 0x5678);
}

TEST(Region, PrimitivesMoveRowsAHundredSixtyBytesApartFromAContiguousBuffer) {
  emu::Machine machine({});
  scr_detect();
  const uint8_t cells[] = {'a', 1, 'b', 2, 'c', 3, 'd', 4};
  // These offsets count from 0, so (1, 2) is row 2, column 3 to the helpers.
  scr_copy_to_screen(scr_cell_offset(1, 2), 2, 2, cells);
  EXPECT_EQ(qz5test::cells_text(machine, 2, 3, 2), "ab");
  EXPECT_EQ(qz5test::cells_text(machine, 3, 3, 2), "cd");
  EXPECT_EQ(qz5test::attr_at(machine, 3, 4), 4);
  uint8_t back[8] = {};
  scr_copy_from_screen(scr_cell_offset(1, 2), 2, 2, back);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 8), std::vector<uint8_t>(cells, cells + 8));
  // The low byte 2Ah is '*' and the high byte 1Eh its attribute; one column by two rows replaces b
  // and d.
  scr_fill_cells(scr_cell_offset(1, 3), 1, 2, 0x1E2A);
  EXPECT_EQ(qz5test::cells_text(machine, 2, 3, 3), "a* ");
  EXPECT_EQ(qz5test::attr_at(machine, 3, 4), 0x1E);
}
