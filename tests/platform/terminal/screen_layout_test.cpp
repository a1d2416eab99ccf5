// Where the screen and the status line stand on the terminal.
#include "screen_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenLayout, TheScreenIsCentredWithTheStatusLineUnderIt) {
  const struct {
    int lines, columns;
    int row, column;
    bool status_line;
  } cases[] = {
      {25, 80, 0, 0, false},  // just the screen
      {26, 80, 0, 0, true},   // the screen and the status line
      {40, 100, 7, 10, true}, {27, 81, 0, 0, true}, {28, 83, 1, 1, true}, {60, 200, 17, 60, true},
  };
  for (const auto& c : cases) {
    const frontend::ScreenOrigin origin = frontend::screen_origin(c.lines, c.columns);
    EXPECT_EQ(origin.row, c.row) << c.lines << " x " << c.columns;
    EXPECT_EQ(origin.column, c.column) << c.lines << " x " << c.columns;
    EXPECT_EQ(origin.status_line, c.status_line) << c.lines << " x " << c.columns;
  }
}

}  // namespace
