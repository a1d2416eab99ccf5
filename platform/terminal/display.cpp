/*
 * Mirrors the emulated text screen onto a curses terminal, redrawing just the changed rows where
 * it can. draw() compares video memory with the copy in drawn_, returns early when cells, size,
 * cursor and status are all unchanged, and otherwise settles the origin and first visible row
 * before cells, status line and cursor go out, followed by one refresh. Attributes pass through a
 * CellStyle on their way to curses attributes and a colour pair. Curses must already be running
 * when a Display is constructed, because the constructor reads has_colors() and COLORS.
 */
#include "display.h"

#include <curses.h>
#include <term.h>

#include <cwchar>

#include "bios/cp437.h"
#include "narrow_glyphs.h"
#include "terminal_type.h"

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

// Whether the locale's own character set has the character, as one byte.
bool locale_has(char32_t character) {
  return std::wctob(static_cast<wint_t>(character)) != EOF;
}

}  // namespace

Display::Display(Mode mode)
    : mode_(mode),
      colours_(mode.colours && has_colors() ? COLORS : 0),
      line_drawing_(terminal_capability("acsc")) {}

// Allots curses pair numbers on first use and remembers them in pairs_. The new entry is already
// counted when the number is taken, so the first combination gets 1 and pair 0, which curses keeps
// for the default colours, is left alone. A combination that fails stays stored as 0 and is not
// tried again.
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

void Display::draw_cell(int line, int column, uint8_t character, const CellStyle& style) {
  const attr_t attributes = curses_attributes(style);
  const short pair = colour_pair(style.foreground, style.background);
  const char32_t glyph = style.invisible ? U' ' : emu::cp437_to_unicode(character);
  const NarrowGlyph narrow = narrow_glyph(style.invisible ? ' ' : character);
  // Without UTF-8, the wide call serves just the non-ASCII glyphs that have no line-drawing
  // substitute and fit in one byte of the locale; the rest take the narrow path below.
  if (mode_.utf8 || (glyph >= 0x80 && narrow.line_drawing == 0 && locale_has(glyph))) {
    const wchar_t text[2] = {static_cast<wchar_t>(glyph), 0};
    cchar_t cell;
    setcchar(&cell, text, attributes, pair, nullptr);
    mvadd_wch(line, column, &cell);
    return;
  }
  // The cast through unsigned char keeps a negative char from spreading its sign into the
  // attribute bits.
  const chtype shown =
      narrow.line_drawing != 0 && has_line_drawing(line_drawing_, narrow.line_drawing)
          ? NCURSES_ACS(narrow.line_drawing)
          : static_cast<chtype>(static_cast<unsigned char>(narrow.ascii));
  mvaddch(line, column, shown | attributes | COLOR_PAIR(pair));
}

// Each call replaces the snapshot, so a change is reported once: the caller must draw it now or
// repaint everything later.
uint32_t Display::take_changed_rows(const emu::BiosVideo& video) {
  uint32_t changed = 0;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      // Character low, attribute high: 'A' (0x41) with attribute 0x07 becomes 0x0741.
      const auto cell = static_cast<uint16_t>(video.char_at(row, column) |
                                              video.attr_at(row, column) << 8);
      uint16_t& drawn = drawn_[static_cast<size_t>(row * kColumns + column)];
      // drawn_ starts as zeros, which real cells could match, so the first pass reports every row.
      if (cell != drawn || !drawn_once_) changed |= uint32_t{1} << row;
      drawn = cell;
    }
  }
  drawn_once_ = true;
  return changed;
}

void Display::draw_cells(const emu::BiosVideo& video, uint32_t rows) {
  for (int row = first_row_; row < first_row_ + origin_.shown_rows; ++row) {
    if ((rows >> row & 1) == 0) continue;
    for (int column = 0; column < kColumns; ++column) {
      const uint8_t attribute = video.attr_at(row, column);
      const CellStyle style =
          mode_.monochrome ? mono_cell_style(attribute) : colour_cell_style(attribute, colours_);
      draw_cell(origin_.row + row - first_row_, origin_.column + column,
                video.char_at(row, column), style);
    }
  }
}

std::vector<std::string> Display::shown_rows(const emu::BiosVideo& video) const {
  std::vector<std::string> rows(kRows, std::string(kColumns, ' '));
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      // colour_cell_style never sets invisible, so the monochrome styles alone can hide a cell.
      const bool hidden = mode_.monochrome && mono_cell_style(video.attr_at(row, column)).invisible;
      if (!hidden) rows[row][column] = static_cast<char>(video.char_at(row, column));
    }
  }
  return rows;
}

void Display::draw_cursor(const emu::BiosVideo& video) {
  const emu::CursorState cursor = video.cursor();
  if (cursor.hidden || cursor.row < first_row_ || cursor.row >= first_row_ + origin_.shown_rows ||
      cursor.column >= kColumns) {
    curs_set(0);
    return;
  }
  // A cursor of three or more scan lines is a block; a thin one a line.
  curs_set(cursor.end >= cursor.start && cursor.end - cursor.start >= 3 ? 2 : 1);
  // Comes after the other output, since drawing moves the curses cursor and refresh leaves the
  // terminal's where it last stood.
  move(origin_.row + cursor.row - first_row_, origin_.column + cursor.column);
}

void Display::draw_too_small() {
  erase();
  curs_set(0);
  mvprintw(0, 0, "The installer needs a terminal of at least %d x %d characters;", kColumns,
           kMinimumLines);
  mvprintw(1, 0, "this one has %d x %d. Please make it larger.", COLS, LINES);
  refresh();
}

bool Display::same_frame(const emu::CursorState& cursor, const std::string& status) const {
  return LINES == drawn_lines_ && COLS == drawn_columns_ && status == drawn_status_ &&
         cursor == drawn_cursor_;
}

void Display::draw_status(const std::string& status) {
  if (!origin_.status_line) return;
  attr_set(A_REVERSE, 0, nullptr);
  mvaddnstr(origin_.row + kRows, origin_.column, status.c_str(), kColumns);
  // Later cells would otherwise pick up the window's reverse attribute.
  attr_set(A_NORMAL, 0, nullptr);
  clrtoeol();  // what a longer status left behind
}

void Display::draw(const emu::BiosVideo& video, const std::string& status) {
  const uint32_t changed = take_changed_rows(video);
  const emu::CursorState cursor = video.cursor();
  if (changed == 0 && same_frame(cursor, status)) return;
  // Both comparisons must come before the assignments below, which overwrite the values they test.
  const bool same_size = LINES == drawn_lines_ && COLS == drawn_columns_;
  const bool same_status = status == drawn_status_;
  drawn_lines_ = LINES;
  drawn_columns_ = COLS;
  drawn_cursor_ = cursor;
  drawn_status_ = status;
  if (COLS < kColumns || LINES < kMinimumLines) {
    draw_too_small();
    // The changes were already taken into drawn_ without being shown, so the next draw that fits
    // must repaint everything.
    shown_whole_ = false;
    return;
  }
  const ScreenOrigin origin = screen_origin(LINES, COLS);
  const int cursor_row = cursor.hidden || cursor.row >= kRows ? -1 : cursor.row;
  // With row 3 changed and the cursor on row 24, needed is 0x01000008.
  const uint32_t needed = changed | (cursor_row >= 0 ? uint32_t{1} << cursor_row : 0);
  const int first_row = first_row_in_view(first_row_, origin.shown_rows, needed, cursor_row);
  // In the same place as the last draw only the rows that changed are
  // drawn again: a program that keeps a clock on the screen changes one
  // row a tick, and drawing all 25 each time was most of the terminal's
  // work while it polled.
  const bool in_place = shown_whole_ && same_size && first_row == first_row_;
  origin_ = origin;
  first_row_ = first_row;
  if (!in_place) erase();
  draw_cells(video, in_place ? changed : ~uint32_t{0});
  if (!in_place || !same_status) draw_status(status);
  draw_cursor(video);
  refresh();
  shown_whole_ = true;
}

}  // namespace frontend
