/*
 * Shows a message on the status row and later puts back what it covered. Both functions share one
 * static save area with room for a single row. field_clear_message restores what the last
 * field_show_message saved, so it needs that call before it.
 */
#include "input/field.h"
#include "screen/draw.h"
#include "screen/region.h"

const char FIELD_MSG_NUMERIC_ONLY[] = "NUMERIC FIELD ONLY";
const char FIELD_MSG_NO_POINT[] = "FIELD DOES NOT PERMIT A DECIMAL POINT";
const char FIELD_MSG_NO_SIGN[] = "FIELD DOES NOT PERMIT A SIGN";
const char FIELD_MSG_SIGN_FIRST[] = "THE SIGN MUST COME BEFORE THE NUMBER";
const char FIELD_MSG_TOO_LARGE[] = "ENTRY IS TO LARGE FOR FIELD";
const char FIELD_MSG_ONE_POINT[] = "ONLY ONE DECIMAL POINT ALLOWED";
// Writable because its first character changes: for 2 decimals it becomes '2'.
char field_decimals_message[] = "0 DECIMAL PLACE(S) MAXIMUM";

namespace {

// The status row (80 cells) and the cursor, kept while a message shows.
constexpr uint16_t STATUS_SAVE_BYTES = REGION_HEADER_BYTES + 2 * 80;
uint8_t status_row_area[STATUS_SAVE_BYTES];
uint8_t* const status_save = status_row_area;

}  // namespace

void field_show_message(const char* text) {
  FieldState& state = field_state;
  state.msg_shown = 0xFF;
  // The save must come before the clear, or the row's old contents would be lost.
  scr_save_region(state.msg_row, state.msg_row, state.msg_first_col, state.msg_last_col,
                  status_save);
  scr_clear_region(status_save);
  scr_write(state.msg_row, state.msg_first_col, state.msg_colour, text);
  key_beep();
}

void field_clear_message() {
  field_state.msg_shown = 0;
  scr_restore_region(status_save);
}
