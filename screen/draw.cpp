/*
 * Turns rows and columns counted from 1 into calls of the put_chars slot, which counts from 0. The
 * text writers first fold a column beyond 80 into a row and column, then write one row's piece at
 * a time. Centred texts, row fills and boxes skip that folding and hand their start position
 * straight on. The slot is read at each write, so a replaced routine takes effect from the next
 * piece.
 */
#include "screen/draw.h"

#include "platform/pc.h"
#include "screen/adapter.h"
#include "screen/output.h"

// The rows must stay in the order of the BOX_ constants, which box_style uses as indices. Top and
// bottom edges have entries of their own because the block style draws them with different
// characters, 0xDF and 0xDC.
const uint8_t BOX_CHARS[4][8] = {
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA},  // double
    {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3},  // single
    {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2},  // shade
    {0xDB, 0xDF, 0xDB, 0xDB, 0xDB, 0xDC, 0xDB, 0xDB},  // block
};

namespace {

// Clears bit 5, so that 'd' (0x64) compares equal to 'D' (0x44); bit 7 is dropped too.
constexpr uint8_t LETTER_MASK = 0x5F;
constexpr uint16_t EDGE_BUFFER = 82;

// A screen position after folding; the row is kept wide so that a long text
// never wraps back onto the top rows.
struct Position {
  uint16_t row;
  uint8_t column;
};

Position fold(uint16_t row, uint16_t column) {
  // c is the column counted from 0, as a byte. Column 80 gives 79 and stays; 81 gives 80 and
  // becomes column 1 of the next row; 0 wraps to 255 and lands three rows down in column 16.
  uint8_t c = static_cast<uint8_t>(static_cast<uint8_t>(column) - 1);
  Position position{static_cast<uint8_t>(row), static_cast<uint8_t>(column)};
  if (c >= SCR_COLUMNS) {
    position.row = static_cast<uint16_t>(position.row + c / SCR_COLUMNS);
    position.column = static_cast<uint8_t>(c % SCR_COLUMNS + 1);
  }
  return position;
}

// The limit keeps the 16-bit length from wrapping to 0 when no zero byte turns up in the first
// 65,535 characters.
uint16_t text_length(const char* text) {
  uint16_t length = 0;
  while (text[length] != '\0' && length < 0xFFFF) ++length;
  return length;
}

// Writes count characters from a folded position, a row's piece at a time.
// Returns the position just behind the last character.
Position write_pieces(Position at, uint16_t colour, const char* text, uint16_t count) {
  // Room left in the first row: from column 75 it is 6, so a text of 10 characters is written as 6
  // and then 4, and the returned column is 5. A count of 0 skips the loop and returns the start
  // position.
  uint16_t room = static_cast<uint16_t>(SCR_COLUMNS - (at.column - 1));
  uint16_t piece = count > room ? room : count;
  uint16_t remaining = count;
  while (piece > 0) {
    scr_output.put_chars(static_cast<uint16_t>(at.row - 1), static_cast<uint16_t>(at.column - 1),
                         colour, text, piece);
    remaining = static_cast<uint16_t>(remaining - piece);
    text += piece;
    if (remaining == 0) {
      // The column is not folded again: a text that ends in column 80 returns column 81 of the
      // same row.
      at.column = static_cast<uint8_t>(at.column + piece);
      break;
    }
    at.row = static_cast<uint16_t>(at.row + 1);
    at.column = 1;
    piece = remaining < SCR_COLUMNS ? remaining : SCR_COLUMNS;
  }
  return at;
}

void put_one(uint16_t row, uint16_t column, uint16_t colour, uint8_t character) {
  char cell = static_cast<char>(character);
  scr_output.put_chars(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1), colour,
                       &cell, 1);
}

// count copies of a character from (row, column), 82 at a time.
void put_run(uint16_t row, uint16_t column, uint16_t colour, uint8_t character, uint16_t count) {
  char run[EDGE_BUFFER];
  for (char& cell : run) cell = static_cast<char>(character);
  // A linear cell index lets a later piece continue where the previous one ended, even across a
  // row's end. From row 1, column 3 the index is 2; after 82 characters it is 84, which is row 1,
  // column 4 counted from 0.
  uint32_t cell_index = static_cast<uint32_t>(static_cast<uint8_t>(row - 1)) * SCR_COLUMNS +
                        static_cast<uint8_t>(column - 1);
  while (count > 0) {
    uint16_t piece = count < EDGE_BUFFER ? count : EDGE_BUFFER;
    scr_output.put_chars(static_cast<uint16_t>(cell_index / SCR_COLUMNS),
                         static_cast<uint16_t>(cell_index % SCR_COLUMNS), colour, run, piece);
    cell_index += piece;
    count = static_cast<uint16_t>(count - piece);
  }
}

const uint8_t* box_style(uint16_t style) {
  switch (static_cast<uint8_t>(style) & LETTER_MASK) {
    case 'D':
      return BOX_CHARS[BOX_DOUBLE];
    case 'S':
      return BOX_CHARS[BOX_SINGLE];
    case 'P':
      return BOX_CHARS[BOX_SHADE];
    default:
      return BOX_CHARS[BOX_BLOCK];
  }
}

}  // namespace

void scr_write_n(uint16_t row, uint16_t column, uint16_t colour, const char* text, uint16_t count) {
  write_pieces(fold(row, column), colour, text, count);
}

void scr_write(uint16_t row, uint16_t column, uint16_t colour, const char* text) {
  scr_write_n(row, column, colour, text, text_length(text));
}

void scr_write_move(uint16_t row, uint16_t column, uint16_t colour, const char* text) {
  Position behind = write_pieces(fold(row, column), colour, text, text_length(text));
  bios_set_cursor_position(static_cast<uint8_t>(behind.row - 1),
                           static_cast<uint8_t>(behind.column - 1));
}

void scr_center(uint16_t row, uint16_t left, uint16_t right, uint16_t colour,
                uint16_t cursor_letter, const char* text) {
  uint16_t length = text_length(text);
  if (length == 0) return;
  int span = static_cast<uint8_t>(right) - static_cast<uint8_t>(left) + 1;
  int start = static_cast<uint8_t>(left);
  // The division rounds down: 5 characters between columns 1 and 80 leave 75 free and start in
  // column 38, with 37 free on the left and 38 on the right. A text longer than the span starts at
  // left and is written in full, past right.
  if (length < span) start += (span - length) / 2;
  scr_output.put_chars(static_cast<uint8_t>(row - 1), static_cast<uint16_t>(start - 1), colour,
                       text, length);
  if ((static_cast<uint8_t>(cursor_letter) & LETTER_MASK) == 'C') {
    bios_set_cursor_position_unguarded(static_cast<uint8_t>(row - 1),
                                       static_cast<uint8_t>(start - 1 + length));
  }
}

void scr_fill_row(uint16_t row, uint16_t column, uint16_t colour, uint16_t fill, uint16_t count) {
  char run[SCR_COLUMNS];
  // Limits the count to the size of run, which the loop below fills.
  if (count > SCR_COLUMNS) count = SCR_COLUMNS;
  for (uint16_t i = 0; i < count; ++i) run[i] = static_cast<char>(fill);
  if (count == 0) return;
  scr_output.put_chars(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1), colour, run,
                       count);
}

void scr_box(uint16_t top, uint16_t bottom, uint16_t left, uint16_t right, uint16_t colour,
             uint16_t style) {
  uint8_t top_row = static_cast<uint8_t>(top);
  uint8_t bottom_row = static_cast<uint8_t>(bottom);
  // The differences are read as signed bytes, so a right of 5 and a left of 10 give -5 and nothing
  // is drawn. A difference from 128 to 255 also counts as negative.
  int width = static_cast<int8_t>(static_cast<uint8_t>(right - left));
  int height = static_cast<int8_t>(static_cast<uint8_t>(bottom - top));
  if (width <= 0 || height <= 0) return;
  const uint8_t* chars = box_style(style);
  // The cells between the corners: columns 1 to 80 give a width of 79 and an edge of 78. Adjacent
  // columns give 0, and put_run then writes nothing.
  uint16_t edge = static_cast<uint16_t>(width - 1);
  put_one(top_row, left, colour, chars[0]);
  put_run(top_row, static_cast<uint16_t>(left + 1), colour, chars[1], edge);
  put_one(top_row, right, colour, chars[2]);
  for (int i = 1; i < height; ++i) {
    put_one(static_cast<uint8_t>(top_row + i), right, colour, chars[3]);
  }
  put_one(bottom_row, right, colour, chars[4]);
  put_run(bottom_row, static_cast<uint16_t>(left + 1), colour, chars[5], edge);
  put_one(bottom_row, left, colour, chars[6]);
  // Like the right side above, this leaves out both corner rows, so the corners already drawn are
  // not overwritten.
  for (int i = 1; i < height; ++i) {
    put_one(static_cast<uint8_t>(bottom_row - i), left, colour, chars[7]);
  }
}

void scr_cursor_shape(uint16_t start, uint16_t end) {
  bios_set_cursor_type(static_cast<uint8_t>(start), static_cast<uint8_t>(end));
}

void scr_cursor_to(uint16_t row, uint16_t column) {
  // Folds as the text writers do, so the cursor lands on the cell where a text given the same
  // position would start.
  Position at = fold(row, column);
  bios_set_cursor_position(static_cast<uint8_t>(at.row - 1), static_cast<uint8_t>(at.column - 1));
}
