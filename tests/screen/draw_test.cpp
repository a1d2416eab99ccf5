/*
 * Checks the drawing calls against an emulated machine: text, centred text, filled rows, boxes and
 * the cursor. Each test makes a machine, calls the scr_ functions and reads back cells, attributes
 * or the BIOS cursor. The drawing calls, cells_text and attr_at count rows and columns from 1,
 * while the BIOS cursor and char_at count from 0, so the same place has two notations here. Many
 * checks look at the cell just outside the drawn area, to show that nothing was written too far.
 */
#include "screen/draw.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/adapter.h"
#include "screen/output.h"
#include "screen_support.h"

using qz5test::attr_at;
using qz5test::cells_text;

namespace {

// Rows and columns are as the BIOS keeps them, from 0, so the cell that scr_cursor_to calls 3, 4
// is 2, 3 here.
std::pair<unsigned, unsigned> bios_cursor(const emu::Machine& machine) {
  emu::CursorState cursor = machine.video.cursor();
  return {cursor.row, cursor.column};
}

}  // namespace

TEST(Write, FoldsAColumnBeyondEightyOntoTheNextRows) {
  emu::Machine machine({});
  // Column 85 is 84 from 0, which is one row of 80 and 4 more: row 4, column 5.
  scr_write(3, 85, 'N', "abc");
  EXPECT_EQ(cells_text(machine, 4, 5, 3), "abc");
  scr_write(1, 256, 'N', "xy");  // c = 255: three rows on, column 16
  EXPECT_EQ(cells_text(machine, 4, 16, 2), "xy");
  scr_write(10, 0, 'N', "zz");  // a column of 0 folds like 256
  EXPECT_EQ(cells_text(machine, 13, 16, 2), "zz");
  // Plain writes leave the BIOS cursor where it was; scr_write_move is the call that takes it
  // along.
  EXPECT_EQ(bios_cursor(machine), std::make_pair(0u, 0u));
}

TEST(Write, LongTextRunsOverWholeRows) {
  emu::Machine machine({});
  std::string text;
  for (int i = 0; i < 100; ++i) text.push_back(static_cast<char>('A' + i % 26));
  // From column 71, 10 characters fit in row 1, 80 fill row 2 and the last 10 end at row 3, column
  // 10. The cells on both sides of that run must stay blank.
  scr_write(1, 71, 'H', text.c_str());
  EXPECT_EQ(cells_text(machine, 1, 71, 100), text);
  EXPECT_EQ(cells_text(machine, 1, 70, 1), " ");
  EXPECT_EQ(cells_text(machine, 3, 11, 1), " ");
  EXPECT_EQ(attr_at(machine, 3, 10), 0x4F);
  EXPECT_EQ(attr_at(machine, 3, 11), 0x07);
}

TEST(Write, TextRunningPastTheLastRowIsCutThere) {
  emu::Machine machine({});
  scr_detect();
  // Byte 4000 is the first behind the page, 25 rows of 80 cells with 2 bytes each. Setup has
  // already run, so the mark can only be changed by the writes under test.
  far_write16(0xB800, 4000, 0x1234);
  std::string text(200, 'q');
  scr_write(25, 1, 'N', text.c_str());
  // Of these 200 characters 80 go to row 24 and 80 to row 25, and the last 40 are dropped.
  scr_write_n(24, 1, 'N', text.c_str(), 200);
  EXPECT_EQ(cells_text(machine, 25, 1, 80), std::string(80, 'q'));
  EXPECT_EQ(far_read16(0xB800, 4000), 0x1234);
  EXPECT_EQ(cells_text(machine, 1, 1, 1), " ");  // nothing wrapped round to the top
}

TEST(WriteN, WritesExactlyTheCountNulsIncluded) {
  emu::Machine machine({});
  const char text[] = {'a', '\0', 'b', 'c'};
  // The count decides where the text ends, not the NUL: 'a', NUL and 'b' are written, the NUL
  // taking a cell with its attribute, and 'c' is not.
  scr_write_n(5, 10, 'R', text, 3);
  EXPECT_EQ(machine.video.char_at(4, 9), 'a');
  EXPECT_EQ(machine.video.char_at(4, 10), 0);
  EXPECT_EQ(machine.video.char_at(4, 11), 'b');
  EXPECT_EQ(machine.video.char_at(4, 12), ' ');
  EXPECT_EQ(attr_at(machine, 5, 11), 0x71);
}

TEST(WriteMove, LeavesTheCursorJustBehindTheText) {
  struct Case {
    unsigned row, column;
    const char* text;
    unsigned cursor_row, cursor_column;  // as the BIOS keeps them, from 0
  };
  // In the third case the text fills columns 78 to 80 and the cursor stays in row 1 at 80 counted
  // from 0, one past the last column. It changes rows only when the text itself does, or when the
  // start is folded.
  const Case cases[] = {
      {10, 20, "abc", 9, 22}, {10, 20, "", 9, 19},
      {1, 78, "abc", 0, 80},  // ends in column 80: column 81 of the same row
      {1, 79, "abcd", 1, 2},  // runs into row 2
      {3, 85, "", 3, 4},      // folded start
  };
  emu::Machine machine({});
  for (const Case& c : cases) {
    scr_write_move(static_cast<uint16_t>(c.row), static_cast<uint16_t>(c.column), 'N', c.text);
    EXPECT_EQ(bios_cursor(machine), std::make_pair(c.cursor_row, c.cursor_column))
        << c.row << "," << c.column << " " << c.text;
  }
}

TEST(Center, PlacesTheTextWithTheOddFreeColumnOnTheRight) {
  struct Case {
    unsigned left, right;
    std::string text;
    unsigned start;
  };
  // The start is left plus half of the free columns, rounded down. Between 22 and 57 there are 36
  // columns and the text takes 33, so 3 are free and it starts at 22 + 1 = 23. Text wider than the
  // space starts at left and runs past right.
  const Case cases[] = {
      {1, 10, "12345", 3},        {1, 10, "123456", 3},
      {1, 10, "123456789012", 1}, {22, 57, "Q Z   V   I n s t a l l a t i o n", 23},
      {2, 79, "x", 40},
  };
  for (const Case& c : cases) {
    // A new machine for each case keeps the text of an earlier case from showing up left of a
    // shorter one.
    emu::Machine machine({});
    scr_center(7, static_cast<uint16_t>(c.left), static_cast<uint16_t>(c.right), 'N', ' ',
               c.text.c_str());
    EXPECT_EQ(cells_text(machine, 7, c.start, static_cast<unsigned>(c.text.size())), c.text);
    // Text that starts in column 1 has no cell to its left in that row.
    if (c.start > 1) {
      EXPECT_EQ(cells_text(machine, 7, c.start - 1, 1), " ") << c.text;
    }
    EXPECT_EQ(bios_cursor(machine), std::make_pair(0u, 0u));
  }
}

TEST(Center, CursorLetterCPutsTheCursorBehindTheTextWithoutTheStackGuard) {
  emu::Machine machine({});
  scr_center(5, 1, 10, 'N', 'c', "12345");
  // The text takes columns 3 to 7 of row 5, so the cursor belongs in column 8, which is 4, 7 from
  // 0.
  EXPECT_EQ(bios_cursor(machine), std::make_pair(4u, 7u));
  ASSERT_FALSE(machine.video.calls().empty());
  // Function 2 of the video BIOS sets the cursor position. The call made by scr_cursor_to is
  // guarded, this one is not, and the test pins that difference.
  EXPECT_EQ(machine.video.calls().back().function, 0x02);
  EXPECT_FALSE(machine.video.calls().back().guarded);
}

TEST(Center, EmptyTextWritesNothingAndKeepsTheCursor) {
  emu::Machine machine({});
  scr_cursor_to(3, 4);
  std::size_t calls = machine.video.calls().size();
  // The letter C asks for the cursor to be moved, yet empty text returns before that, so no BIOS
  // call is added.
  scr_center(5, 1, 10, 'N', 'C', "");
  EXPECT_EQ(machine.video.calls().size(), calls);
  EXPECT_EQ(scr_state.screen_segment, 0);  // not even detection ran
  EXPECT_EQ(bios_cursor(machine), std::make_pair(2u, 3u));
}

TEST(FillRow, WritesCountCopiesAndNeverMoreThanARow) {
  emu::Machine machine({});
  scr_fill_row(22, 3, 'H', 0xC4, 76);
  // The cells come back as UTF-8, where the line character takes several bytes, so the expected
  // row is built by appending strings.
  EXPECT_EQ(cells_text(machine, 22, 3, 76), [] {
    std::string line;
    for (int i = 0; i < 76; ++i) line += "─";
    return line;
  }());
  EXPECT_EQ(cells_text(machine, 22, 79, 1), " ");
  scr_fill_row(5, 1, 'N', '*', 0);
  EXPECT_EQ(cells_text(machine, 5, 1, 1), " ");
  // A count of 300 is cut to one row of 80 rather than running on as long text does.
  scr_fill_row(10, 1, 'N', '#', 300);
  EXPECT_EQ(cells_text(machine, 10, 1, 80), std::string(80, '#'));
  EXPECT_EQ(cells_text(machine, 11, 1, 1), " ");
}

// The arguments are top, bottom, left, right, colour letter and style. Upper and lower case give
// the same frame, and a letter without a style of its own, such as X or a space, gets the block
// frame.
TEST(Box, EveryStyleLetterPicksItsCharacters) {
  struct Case {
    uint16_t style;
    const char* lines[3];
  };
  const Case cases[] = {
      {'D', {"╔══╗", "║  ║", "╚══╝"}}, {'d', {"╔══╗", "║  ║", "╚══╝"}},
      {'S', {"┌──┐", "│  │", "└──┘"}}, {'s', {"┌──┐", "│  │", "└──┘"}},
      {'P', {"▓▓▓▓", "▓  ▓", "▓▓▓▓"}}, {'p', {"▓▓▓▓", "▓  ▓", "▓▓▓▓"}},
      {'X', {"█▀▀█", "█  █", "█▄▄█"}}, {' ', {"█▀▀█", "█  █", "█▄▄█"}},
  };
  for (const Case& c : cases) {
    emu::Machine machine({});
    scr_box(2, 4, 5, 8, 'H', c.style);
    for (unsigned i = 0; i < 3; ++i) {
      EXPECT_EQ(cells_text(machine, 2 + i, 5, 4), c.lines[i]) << char(c.style);
    }
    EXPECT_EQ(attr_at(machine, 3, 8), 0x4F);
  }
}

TEST(Box, DrawsTheFrameAndLeavesTheInsideAlone) {
  emu::Machine machine({});
  scr_detect();
  qz5test::fill_pattern(0xB800);
  std::vector<uint16_t> before;
  // A copy of all 2000 cells, characters and attributes, lets the loop below find a change
  // anywhere off the frame.
  for (uint16_t cell = 0; cell < 2000; ++cell) before.push_back(far_read16(0xB800, cell * 2));
  scr_box(3, 7, 21, 58, 'N', 'S');
  std::string edge;
  for (int i = 0; i < 36; ++i) edge += "─";
  EXPECT_EQ(cells_text(machine, 3, 21, 38), "┌" + edge + "┐");
  EXPECT_EQ(cells_text(machine, 7, 21, 38), "└" + edge + "┘");
  for (unsigned row = 4; row <= 6; ++row) {
    EXPECT_EQ(cells_text(machine, row, 21, 1), "│");
    EXPECT_EQ(cells_text(machine, row, 58, 1), "│");
  }
  for (uint16_t cell = 0; cell < 2000; ++cell) {
    unsigned row = cell / 80 + 1;
    unsigned column = cell % 80 + 1;
    bool on_frame = row >= 3 && row <= 7 && column >= 21 && column <= 58 &&
                    (row == 3 || row == 7 || column == 21 || column == 58);
    if (!on_frame) {
      ASSERT_EQ(far_read16(0xB800, cell * 2), before[cell]) << row << "," << column;
    }
  }
}

TEST(Box, SmallestBoxesAndEmptyOnes) {
  emu::Machine machine({});
  scr_box(2, 3, 5, 6, 'N', 'D');  // only the four corners
  EXPECT_EQ(cells_text(machine, 2, 4, 4), " ╔╗ ");
  EXPECT_EQ(cells_text(machine, 3, 4, 4), " ╚╝ ");
  scr_detect();
  // The copy is taken with the two-row box above already on the screen, so none of the calls below
  // may draw even a corner.
  std::vector<std::string> before = machine.video.screen_text();
  scr_box(10, 12, 5, 5, 'N', 'D');    // right = left
  scr_box(10, 10, 5, 9, 'N', 'D');    // bottom = top
  scr_box(12, 10, 5, 9, 'N', 'D');    // bottom above top
  scr_box(10, 12, 9, 5, 'N', 'D');    // right left of left
  scr_box(10, 12, 5, 200, 'N', 'D');  // 195 columns is -61 as a signed byte
  EXPECT_EQ(machine.video.screen_text(), before);
}

// A box wider than the screen used to build its edge in an 82-character
// buffer it overran; the edge now goes out in pieces and runs on like text.
TEST(Box, EdgeLongerThanTheBufferRunsOnIntoTheNextRow) {
  emu::Machine machine({});
  // The top edge is 120 cells: a corner, 118 lines and a corner. Row 1 takes 80 of them, and row 2
  // the other 40, 39 lines and the right corner. The bottom edge starts in row 3 and ends in row 4
  // the same way.
  scr_box(1, 3, 1, 120, 'N', 'S');
  std::string edge;
  for (int i = 0; i < 79; ++i) edge += "─";
  EXPECT_EQ(cells_text(machine, 1, 1, 80), "┌" + edge);
  std::string rest;
  for (int i = 0; i < 39; ++i) rest += "─";
  // The left side, drawn last, takes the first cell of row 2.
  EXPECT_EQ(cells_text(machine, 2, 1, 40), "│" + rest.substr(3) + "┐");
  EXPECT_EQ(cells_text(machine, 4, 1, 40), rest + "┘");
}

TEST(Cursor, ShapeAndPositionGoToTheBios) {
  emu::Machine machine({});
  scr_cursor_shape(16, 0);
  EXPECT_TRUE(machine.video.cursor().hidden);
  scr_cursor_shape(6, 7);
  EXPECT_EQ(machine.video.cursor().start, 6);
  EXPECT_EQ(machine.video.cursor().end, 7);
  EXPECT_FALSE(machine.video.cursor().hidden);
  scr_cursor_to(11, 47);
  EXPECT_EQ(bios_cursor(machine), std::make_pair(10u, 46u));
  // Cursor columns fold like those of text: column 85 of row 3 is column 5 of row 4, or 3, 4 from
  // 0.
  scr_cursor_to(3, 85);
  EXPECT_EQ(bios_cursor(machine), std::make_pair(3u, 4u));
  EXPECT_TRUE(machine.video.calls().back().guarded);
  EXPECT_EQ(scr_state.screen_segment, 0);  // the cursor calls do not detect
}
