#include "display.h"

#include <curses.h>

#include <cwchar>

#include "cell_style.h"
#include "bios/cp437.h"

namespace frontend {

namespace {

constexpr int kRows = emu::BiosVideo::ROWS;
constexpr int kColumns = emu::BiosVideo::COLS;

attr_t curses_attributes(const CellStyle& style) {
  attr_t attributes = A_NORMAL;
  if (style.bold) attributes |= A_BOLD;
  if (style.blink) attributes |= A_BLINK;
  if (style.underline) attributes |= A_UNDERLINE;
  if (style.reverse) attributes |= A_REVERSE;
  return attributes;
}

}  // namespace

Display::Display(bool monochrome) : monochrome_(monochrome), colours_(has_colors() ? COLORS : 0) {}

short Display::colour_pair(int foreground, int background) {
  if (colours_ == 0) return 0;
  auto [it, added] = pairs_.try_emplace({foreground, background}, 0);
  if (added) {
    const auto next = static_cast<short>(pairs_.size());
    if (next < COLOR_PAIRS &&
        init_pair(next, static_cast<short>(foreground), static_cast<short>(background)) == OK) {
      it->second = next;
    }
  }
  return it->second;  // 0, the terminal's own colours, when pairs run out
}

void Display::draw_cells(const emu::BiosVideo& video) {
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const uint8_t attribute = video.attr_at(row, column);
      const CellStyle style =
          monochrome_ ? mono_cell_style(attribute) : colour_cell_style(attribute, colours_);
      wchar_t glyph[2] = {static_cast<wchar_t>(emu::cp437_to_unicode(video.char_at(row, column))),
                          0};
      if (style.invisible) glyph[0] = L' ';
      cchar_t cell;
      setcchar(&cell, glyph, curses_attributes(style),
               colour_pair(style.foreground, style.background), nullptr);
      mvadd_wch(row, column, &cell);
    }
  }
}

void Display::draw_cursor(const emu::BiosVideo& video) {
  const emu::CursorState cursor = video.cursor();
  if (cursor.hidden || cursor.row >= kRows || cursor.column >= kColumns) {
    curs_set(0);
    return;
  }
  // A cursor of three or more scan lines is a block; a thin one a line.
  curs_set(cursor.end >= cursor.start && cursor.end - cursor.start >= 3 ? 2 : 1);
  move(cursor.row, cursor.column);
}

void Display::draw_too_small() {
  erase();
  curs_set(0);
  mvprintw(0, 0, "The installer needs a terminal of at least %d x %d characters;", kColumns, kRows);
  mvprintw(1, 0, "this one has %d x %d. Please make it larger.", COLS, LINES);
  refresh();
}

void Display::draw(const emu::BiosVideo& video, const std::string& status) {
  if (COLS < kColumns || LINES < kRows) {
    draw_too_small();
    return;
  }
  erase();
  draw_cells(video);
  if (LINES > kRows) {
    attr_set(A_REVERSE, 0, nullptr);
    mvaddnstr(kRows, 0, status.c_str(), kColumns);
    attr_set(A_NORMAL, 0, nullptr);
  }
  draw_cursor(video);
  refresh();
}

}  // namespace frontend
