// Text drawing: texts, centred texts, row fills, boxes and the cursor.
// Rows 1 to 25 and columns 1 to 80, passed as 16-bit values and used as
// bytes. A column beyond 80 folds onto the following rows (a column of 0
// folds like 256). Every character goes through slot put_chars; the cursor
// operations talk to the BIOS directly.
#pragma once

#include <cstdint>

// Four box styles (double, single, shade, block), eight CP437 characters each,
// clockwise from the top-left corner.
enum : uint8_t { BOX_DOUBLE = 0, BOX_SINGLE = 1, BOX_SHADE = 2, BOX_BLOCK = 3 };
extern const uint8_t BOX_CHARS[4][8];

// A text up to its zero byte; the cursor stays.
void scr_write(uint16_t row, uint16_t column, uint16_t colour, const char* text);
// The same, then the cursor goes just behind the text's last character.
void scr_write_move(uint16_t row, uint16_t column, uint16_t colour, const char* text);
// count characters of the text; the cursor stays.
void scr_write_n(uint16_t row, uint16_t column, uint16_t colour, const char* text, uint16_t count);
// Centres the text between left and right (an odd free column falls on the
// right). An empty text writes nothing. Cursor letter C (either case) puts
// the cursor behind the text.
void scr_center(uint16_t row, uint16_t left, uint16_t right, uint16_t colour,
                uint16_t cursor_letter, const char* text);
// count copies of fill in one write, at most 80; a count of 0 writes nothing.
void scr_fill_row(uint16_t row, uint16_t column, uint16_t colour, uint16_t fill, uint16_t count);
// A frame in style D, S, P or (any other letter) block; the inside is left
// alone. Nothing is drawn unless right > left and bottom > top.
void scr_box(uint16_t top, uint16_t bottom, uint16_t left, uint16_t right, uint16_t colour,
             uint16_t style);
// The BIOS cursor type; a start line of 16 or more hides the cursor.
void scr_cursor_shape(uint16_t start, uint16_t end);
void scr_cursor_to(uint16_t row, uint16_t column);
