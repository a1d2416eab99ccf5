// What stays of the emulated screen on the terminal when the front end
// gives it back, as a PC's screen stays when its program ends: each row's
// characters as plain text without the blanks that end it, and none of the
// blank rows that end the screen.
#pragma once

#include <string>
#include <vector>

namespace frontend {

struct ClosingTerminal {
  int width;          // the terminal's columns now; longer rows are cut there
  bool utf8;          // glyphs in Unicode; otherwise the locale's own and ASCII
  bool margin_wraps;  // a line filled to the last column moves the cursor to
                      // the next by itself (automatic margins without the
                      // delayed wrap), so it takes no line end of its own
};

// rows: the screen's rows from the top, each its cells' code page 437
// characters (hidden cells as blanks). Lines end in LF alone, as a
// program's output does on the terminal given back.
std::string closing_screen_text(const std::vector<std::string>& rows,
                                const ClosingTerminal& terminal);

}  // namespace frontend
