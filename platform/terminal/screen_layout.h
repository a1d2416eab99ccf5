// Where the 80 x 25 screen and the status line stand on a terminal that
// may be larger, and which 24 of its rows a terminal of 24 lines shows.
#pragma once

#include <cstdint>

namespace frontend {

// The fewest lines a terminal may have: one row of the screen is then out
// of view.
constexpr int kMinimumLines = 24;

struct ScreenOrigin {
  int row;           // the terminal's line of the screen's first row, from 0
  int column;        // the terminal's column of the screen's first column, from 0
  bool status_line;  // whether a line under the screen is free for it
  int shown_rows;    // how many of the screen's rows the terminal shows
};

// The screen centred on a terminal of lines x columns (at least 80 x 24),
// with the status line under it when there is a line for it.
ScreenOrigin screen_origin(int lines, int columns);

// The first row in view when `shown` of the 25 rows are shown and `first`
// was in view until now. The view moves as little as it can to show the
// rows in `needed` (bit n for row n: the rows just written to, the
// cursor's); when they span more rows than are shown, the cursor's row
// (cursor_row, or -1 for a hidden cursor) is kept in view.
int first_row_in_view(int first, int shown, uint32_t needed, int cursor_row);

}  // namespace frontend
