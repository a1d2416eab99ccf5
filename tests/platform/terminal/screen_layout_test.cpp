// Where the screen and the status line stand on the terminal, and which
// rows a terminal of 24 lines shows.
#include "screen_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenLayout, TheScreenIsCentredWithTheStatusLineUnderIt) {
  const struct {
    int lines, columns;
    int row, column;
    bool status_line;
    int shown_rows;
  } cases[] = {
      {24, 80, 0, 0, false, 24},  // one row out of view
      {25, 80, 0, 0, false, 25},  // just the screen
      {26, 80, 0, 0, true, 25},   // the screen and the status line
      {24, 90, 0, 5, false, 24},  {40, 100, 7, 10, true, 25}, {27, 81, 0, 0, true, 25},
      {28, 83, 1, 1, true, 25},   {60, 200, 17, 60, true, 25},
  };
  for (const auto& c : cases) {
    const frontend::ScreenOrigin origin = frontend::screen_origin(c.lines, c.columns);
    EXPECT_EQ(origin.row, c.row) << c.lines << " x " << c.columns;
    EXPECT_EQ(origin.column, c.column) << c.lines << " x " << c.columns;
    EXPECT_EQ(origin.status_line, c.status_line) << c.lines << " x " << c.columns;
    EXPECT_EQ(origin.shown_rows, c.shown_rows) << c.lines << " x " << c.columns;
  }
}

constexpr uint32_t row(int n) { return uint32_t{1} << n; }
// Bits 0 to 24, one for each screen row; row(30) lies outside them.
constexpr uint32_t kAllRows = (uint32_t{1} << 25) - 1;

TEST(ScreenLayout, TheViewFollowsTheRowsWrittenToAndTheCursor) {
  // With 24 of 25 rows shown, the view can start only at row 0 or row 1. When the needed rows
  // include both 0 and 24, no view holds them all, so the cursor decides: at row 24 the view
  // starts at 1, at row 0 it starts at 0. A cursor already in view, or hidden as -1, leaves a
  // whole frame's view where it was.
  const struct {
    const char* what;
    int first, shown;
    uint32_t needed;
    int cursor_row;
    int expected;
  } cases[] = {
      {"nothing changed", 1, 24, 0, -1, 1},
      {"rows in view", 0, 24, row(10) | row(22), 10, 0},
      {"the last row", 0, 24, row(24), -1, 1},
      {"the first row", 1, 24, row(0) | row(3), 3, 0},
      {"a whole frame keeps the view", 1, 24, kAllRows, 10, 1},
      {"a whole frame, the cursor out of view", 1, 24, kAllRows, 0, 0},
      {"a whole frame, the cursor hidden", 1, 24, kAllRows, -1, 1},
      {"rows 0 and 24 with the cursor at the bottom", 0, 24, row(0) | row(24), 24, 1},
      {"all rows shown", 0, 25, row(24), 24, 0},
      {"rows beyond the screen count for nothing", 0, 24, row(30), -1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frontend::first_row_in_view(c.first, c.shown, c.needed, c.cursor_row), c.expected)
        << c.what;
  }
}

}  // namespace
