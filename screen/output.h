// Video output primitives, the retrace rule and colour letters.
#pragma once

#include <cstdint>

extern const char scr_colour_letters[8];  // "NRHBUIST"
extern uint8_t scr_colour_attrs[8];
extern uint8_t scr_mono_attrs[8];

uint8_t scr_map_colour(uint16_t letter);
uint16_t scr_cell_offset(uint16_t row, uint16_t column);
void scr_clear();

// The default slot routines.
void scr_put_chars(uint16_t row, uint16_t column, uint16_t colour, const char* text,
                   uint16_t count);
void scr_clear_screen();
void scr_put_attrs(uint16_t row, uint16_t column, uint8_t attribute, uint16_t count);
void scr_draw_cursor();
