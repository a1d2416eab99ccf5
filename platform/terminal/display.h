// The emulated screen on the terminal: video memory's characters as their
// code page 437 glyphs, attributes as colours (or the monochrome adapter's
// styles), the hardware cursor, and a status line under the 25 rows when
// the terminal has room for it. On a larger terminal the screen stands in
// the middle; a terminal of 24 lines shows 24 of the rows, those the
// program last wrote to and the cursor's among them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bios/bios_video.h"
#include "cell_style.h"
#include "screen_layout.h"

namespace frontend {

class Display {
 public:
  struct Mode {
    bool monochrome;  // the monochrome adapter's styles instead of colours
    bool colours;     // whether colours may be used at all
    bool utf8;        // glyphs in Unicode; otherwise in the terminal's line
                      // drawing, the locale's own characters and ASCII
  };
  explicit Display(Mode mode);
  // Draws the screen and the status line and updates the terminal. A
  // terminal smaller than 80 x 24 shows a message instead.
  void draw(const emu::BiosVideo& video, const std::string& status);
  // The screen's rows as the terminal shows them: each cell's code page
  // 437 character, a blank for a hidden one.
  std::vector<std::string> shown_rows(const emu::BiosVideo& video) const;

 private:
  // The cells of the rows in view whose bits are set in rows.
  void draw_cells(const emu::BiosVideo& video, uint32_t rows);
  void draw_status(const std::string& status);
  // The rows whose cells changed since the last call, one bit each.
  uint32_t take_changed_rows(const emu::BiosVideo& video);
  void draw_cell(int line, int column, uint8_t character, const CellStyle& style);
  void draw_cursor(const emu::BiosVideo& video);
  void draw_too_small();
  short colour_pair(int foreground, int background);
  // Whether the terminal's size, the cursor and the status are those of
  // the last draw; with no cell changed either, the draw would show
  // nothing new (a program polling redraws at every tick).
  bool same_frame(const emu::CursorState& cursor, const std::string& status) const;

  Mode mode_;
  int colours_;
  std::string line_drawing_;  // the terminal's acsc capability
  ScreenOrigin origin_{0, 0, false, emu::BiosVideo::ROWS};
  int first_row_ = 0;  // the first of the rows in view
  std::array<uint16_t, emu::BiosVideo::ROWS * emu::BiosVideo::COLS> drawn_{};
  bool drawn_once_ = false;
  bool shown_whole_ = false;  // the last draw showed the screen, not a message
  int drawn_lines_ = 0, drawn_columns_ = 0;
  emu::CursorState drawn_cursor_{};
  std::string drawn_status_;
  std::map<std::pair<int, int>, short> pairs_;
};

}  // namespace frontend
