// Video output primitives, the retrace rule and colour letters.
//
// Video memory holds the 80 x 25 screen at offset 0 of screen_segment: cell
// (row, column), both from 0, at row x 160 + column x 2, the character byte
// (CP437) then its attribute. Writes that would reach cells beyond the
// 2000th are dropped, so nothing is written outside the visible page.
#pragma once

#include <cstdint>

constexpr uint16_t SCR_COLUMNS = 80;
constexpr uint16_t SCR_ROWS = 25;
constexpr uint16_t SCR_ROW_BYTES = 160;
constexpr uint16_t SCR_CELLS = 2000;
constexpr uint16_t SCR_PAGE_BYTES = 4000;

// Colour letters and the two writable attribute tables, indexed together.
extern const char scr_colour_letters[8];  // "NRHBUIST"
extern uint8_t scr_colour_attrs[8];
extern uint8_t scr_mono_attrs[8];

// The attribute of a colour letter (either case; an unknown letter acts as
// N) in the table in force.
uint8_t scr_map_colour(uint16_t letter);
uint16_t scr_cell_offset(uint16_t row, uint16_t column);
// Calls the routine in slot clear_screen.
void scr_clear();

// Waits for the start of the next retrace: the status port's bit 0 reads 0,
// then 1. Interrupts are the caller's business.
void scr_wait_retrace();
// Whether put_chars waits for the retrace (a CGA), and whether the rectangle
// operations do (waits wanted and a status port known).
bool scr_chars_synchronised();
bool scr_rects_synchronised();

// The default slot routines. put_chars writes count characters from (row,
// column) on, running on into the next rows; a count of 0 writes nothing.
// clear_screen fills all 2000 cells with blanks in N without waiting.
// put_attrs sets the attribute of count cells (waiting as put_chars does).
// draw_cursor does nothing.
void scr_put_chars(uint16_t row, uint16_t column, uint16_t colour, const char* text,
                   uint16_t count);
void scr_clear_screen();
void scr_put_attrs(uint16_t row, uint16_t column, uint8_t attribute, uint16_t count);
void scr_draw_cursor();
