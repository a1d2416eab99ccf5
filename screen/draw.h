// Text drawing: texts, centred texts, row fills, boxes and the cursor.
// Rows 1 to 25 and columns 1 to 80; columns beyond 80 fold onto later rows.
#pragma once

#include <cstdint>

extern const uint8_t BOX_CHARS[4][8];

void scr_write(uint16_t row, uint16_t column, uint16_t colour, const char* text);
void scr_write_move(uint16_t row, uint16_t column, uint16_t colour, const char* text);
void scr_write_n(uint16_t row, uint16_t column, uint16_t colour, const char* text,
                 uint16_t count);
void scr_center(uint16_t row, uint16_t left, uint16_t right, uint16_t colour,
                uint16_t cursor_letter, const char* text);
void scr_fill_row(uint16_t row, uint16_t column, uint16_t colour, uint16_t fill,
                  uint16_t count);
void scr_box(uint16_t top, uint16_t bottom, uint16_t left, uint16_t right, uint16_t colour,
             uint16_t style);
void scr_cursor_shape(uint16_t start, uint16_t end);
void scr_cursor_to(uint16_t row, uint16_t column);
