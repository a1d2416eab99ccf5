// Where the 80 x 25 screen and the status line stand on a terminal that
// may be larger.
#pragma once

namespace frontend {

struct ScreenOrigin {
  int row;           // the terminal's line of the screen's first row, from 0
  int column;        // the terminal's column of the screen's first column, from 0
  bool status_line;  // whether a line under the screen is free for it
};

// The screen centred on a terminal of lines x columns (at least 80 x 25),
// with the status line under it when there is a line for it.
ScreenOrigin screen_origin(int lines, int columns);

}  // namespace frontend
