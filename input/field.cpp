/*
 * Lets the user edit one fixed-width field of a screen row, straight in the caller's buffer.
 * field_edit fills the shared field_state, draws the field and runs edit_loop, which reads keys
 * and hands them to handle_key until one ends the field or the cursor passes the last slot. Key
 * handlers change the buffer and cursor_slot, then redraw from both. Since that state is static,
 * one field is edited at a time, and the helpers rely on field_edit having set the buffer pointers
 * and length first.
 */
#include "input/field.h"

#include "screen/adapter.h"
#include "screen/draw.h"

FieldState field_state = {
    .row = 0,
    .first_col = 0,
    .last_col = 0,
    .buf_first = nullptr,
    .buf_last = nullptr,
    .length = 0,
    .idle_colour = 'N',
    .edit_colour = 'R',
    .msg_row = 25,
    .msg_first_col = 1,
    .msg_last_col = 80,
    .msg_colour = 'H',
    .insert_cursor_top = 12,
    .overwrite_cursor_top = 7,
    .insert_cursor_bottom = 13,
    .overwrite_cursor_bottom = 13,
    .insert_mode = 0,
    .shown_colour = 'N',
    .flags = 0,
    .decimals = 0,
    .result = 0,
    .max_int_digits = 0,
    .msg_shown = 0,
    .check_failed = 0,
    .display = nullptr,
};

namespace {

// Clears the bit that tells lower case from upper, so type, sign and init letters match in either
// case: 'n' (0x6E) becomes 'N' (0x4E).
constexpr uint8_t LETTER_MASK = 0x5F;
constexpr uint8_t ON = 0xFF;
constexpr uint16_t BLANK_AREA_BYTES = 80;

// What a secret field shows in place of its content.
const char blank_area[BLANK_AREA_BYTES] = {};

// The cursor's slot: 0 is the first, length is the place past the last.
uint16_t cursor_slot = 0;

FieldState& state = field_state;

bool is_numeric() {
  return (state.flags & FIELD_NUMERIC) != 0;
}
bool is_secret() {
  return (state.flags & FIELD_SECRET) != 0;
}
bool check_failed() {
  return state.check_failed != 0;
}
uint8_t slot(uint16_t index) {
  return static_cast<uint8_t>(state.buf_first[index]);
}

void set_mode_cursor() {
  if (state.insert_mode != 0) {
    scr_cursor_shape(state.insert_cursor_top, state.insert_cursor_bottom);
  } else {
    scr_cursor_shape(state.overwrite_cursor_top, state.overwrite_cursor_bottom);
  }
}

void toggle_insert_mode() {
  state.insert_mode = state.insert_mode != 0 ? 0 : ON;
  set_mode_cursor();
}

// Only adds flags, so field_edit zeroes them first. max_int_digits starts as the field's length
// and loses one slot for a sign, then the decimals and their point: length 8, signed, 2 decimals
// leaves 8 - 1 - 3 = 4.
void set_up_kind(uint8_t type, uint8_t sign, uint8_t decimals) {
  type &= LETTER_MASK;
  if (type != 'N' && type != 'Z' && type != 'B') {
    state.flags |= FIELD_TEXT;
    if (type == 'S') state.flags |= FIELD_SECRET;
    return;
  }
  state.flags |= FIELD_NUMERIC;
  if ((sign & LETTER_MASK) != 'N') {
    state.flags |= FIELD_SIGNED;
    state.max_int_digits = static_cast<uint16_t>(state.max_int_digits - 1);
  }
  state.decimals = decimals;
  // Patches the digit into the message text itself, so the text holds the decimals of the latest
  // numeric field.
  field_decimals_message[0] = static_cast<char>('0' + decimals);
  if (decimals > 0) {
    state.max_int_digits = static_cast<uint16_t>(state.max_int_digits - (decimals + 1));
  } else if ((state.flags & FIELD_SIGNED) == 0) {
    state.flags |= FIELD_PLAIN_INT;
  }
}

// End: onto the slot after the last non-NUL one, the last slot at most.
void move_to_end() {
  // Searches from the back, so NULs between characters are passed over. With length 4, "AB" puts
  // the cursor on slot 2, while a full field puts it on slot 3.
  uint16_t index = state.length;
  while (index > 0 && slot(index - 1) == 0) --index;
  cursor_slot = index < state.length ? index : static_cast<uint16_t>(state.length - 1);
}

void delete_at_cursor() {
  field_shift_left(state.buf_first + cursor_slot, state.buf_first + cursor_slot + 1);
  field_redisplay();
}

void backspace() {
  if (cursor_slot == 0) return;
  // Moves the tail one slot left over the character before the cursor: in "ABCD" with the cursor
  // on slot 2, B goes and "ACD" remains.
  field_shift_left(state.buf_first + cursor_slot - 1, state.buf_first + cursor_slot);
  --cursor_slot;
  field_redisplay();
}

void clear_to_end() {
  // One NUL is enough here, as field_fit_buffer then clears everything behind the first NUL.
  state.buf_first[cursor_slot] = '\0';
  field_fit_buffer();
  field_redisplay();
}

// Runs the editing key's action; false when the key is not one of them.
bool editing_key(KeyCode key) {
  switch (key) {
    case KEY_DEL:
      delete_at_cursor();
      return true;
    case KEY_INS:
      toggle_insert_mode();
      return true;
    case KEY_LEFT:
      if (cursor_slot > 0) --cursor_slot;
      return true;
    case KEY_RIGHT:
      // May step past the last slot; edit_loop then treats the field as filled.
      ++cursor_slot;
      return true;
    case KEY_HOME:
      cursor_slot = 0;
      return true;
    case KEY_END:
      move_to_end();
      return true;
    case KEY_CTRL_END:
      clear_to_end();
      return true;
    default:
      return false;
  }
}

void enter_character(uint8_t character) {
  if (state.insert_mode != 0) {
    // Refuses the character when the shift would push a visible one off the end; a NUL or a space
    // there may be lost. The cast keeps characters above 0x7F from comparing as negative.
    if (static_cast<uint8_t>(*state.buf_last) > 0x20) return;
    // Runs from the end down so that each byte is copied before it is overwritten.
    for (uint16_t index = static_cast<uint16_t>(state.length - 1); index > cursor_slot; --index) {
      state.buf_first[index] = state.buf_first[index - 1];
    }
    field_redisplay();
  }
  // Comes before the cursor moves on, because field_echo_char draws at cursor_slot.
  if (!is_secret()) field_echo_char(character);
  state.buf_first[cursor_slot] = static_cast<char>(character);
  ++cursor_slot;
}

// A text field takes every character but the control characters, of which
// it takes Ctrl-O, Ctrl-T and Ctrl-U. True when the key ends the field.
bool text_character(uint8_t character) {
  if (character >= 0x20 || character == 0x0F || character == 0x14 || character == 0x15) {
    enter_character(character);
    return false;
  }
  return true;
}

bool numeric_character(uint8_t character) {
  if (character < 0x20) return true;
  const char* refusal = nullptr;
  if (character >= '0' && character <= '9') {
    enter_character(character);
  } else if (character == '.') {
    if (state.decimals > 0) {
      enter_character(character);
    } else {
      refusal = FIELD_MSG_NO_POINT;
    }
  } else if (character == '-' || character == '+') {
    if ((state.flags & FIELD_SIGNED) == 0) {
      refusal = FIELD_MSG_NO_SIGN;
    } else if (cursor_slot != 0) {
      refusal = FIELD_MSG_SIGN_FIRST;
    } else {
      enter_character(character);
    }
  } else {
    refusal = FIELD_MSG_NUMERIC_ONLY;
  }
  if (refusal != nullptr) field_show_message(refusal);
  return false;
}

// Handles one key; true when it ends the field.
bool handle_key(KeyCode key) {
  // A zero low byte means a key without a character. One that is no editing key ends a text field
  // at once, but a numeric field only when its check passes.
  if ((key & 0x00FF) == 0) {
    if (editing_key(key)) return false;
    if (!is_numeric()) return true;
    field_check_numeric();
    return !check_failed();
  }
  if (key == KEY_BACKSPACE) {
    backspace();
    return false;
  }
  auto character = static_cast<uint8_t>(key);
  return is_numeric() ? numeric_character(character) : text_character(character);
}

void edit_loop() {
  for (;;) {
    // Reached by typing into the last slot or by moving right from it. The result is then 0 rather
    // than a key; a numeric field that fails its check keeps the user on the last slot.
    if (cursor_slot >= state.length) {
      state.result = 0;
      if (!is_numeric()) return;
      field_check_numeric();
      if (!check_failed()) return;
      cursor_slot = static_cast<uint16_t>(state.length - 1);
    }
    scr_cursor_to(state.row, static_cast<uint16_t>(state.first_col + cursor_slot));
    state.result = 0;
    state.result = key_read();
    // A message stays up until the next key arrives, and goes before that key can raise a new one.
    if (state.msg_shown != 0) field_clear_message();
    if (handle_key(state.result)) return;
  }
}

}  // namespace

KeyCode field_edit(uint8_t row, uint8_t column, uint16_t length, uint8_t type, uint8_t sign,
                   uint8_t decimals, char* buffer, uint8_t init) {
  state.flags = 0;
  state.msg_shown = 0;
  state.decimals = 0;
  // Set on so that the toggle below turns it off: each field starts in overwrite mode, with the
  // matching cursor shape.
  state.insert_mode = ON;
  state.row = row;
  state.first_col = column;
  state.length = length;
  state.max_int_digits = length;
  set_up_kind(type, sign, decimals);
  state.buf_first = buffer;
  state.display = is_secret() ? blank_area : buffer;
  // Also writes the byte at buffer[length], so the caller's buffer needs length + 1 bytes.
  field_fit_buffer();
  if ((init & LETTER_MASK) == 'I') {
    for (uint16_t index = 0; index < length; ++index) buffer[index] = '\0';
  }
  state.buf_last = buffer + length - 1;
  if (is_numeric()) field_trim_number();
  state.last_col = static_cast<uint8_t>(column + length - 1);
  state.shown_colour = state.edit_colour;
  field_redisplay();
  // Replaces the initial cursor lines when the screen is not the mono one; this must precede the
  // toggle, which applies them.
  if (scr_state.screen_segment != SCR_MONO_SEGMENT) {
    state.insert_cursor_top = 6;
    state.insert_cursor_bottom = 7;
    state.overwrite_cursor_top = 3;
    state.overwrite_cursor_bottom = 7;
  }
  toggle_insert_mode();
  cursor_slot = 0;
  edit_loop();
  if (state.msg_shown != 0) field_clear_message();
  state.shown_colour = state.idle_colour;
  field_redisplay();
  return state.result;
}

void field_redisplay() {
  uint16_t count = state.length;
  // A secret field wider than blank_area is drawn only as far as that array reaches.
  if (state.display == blank_area && count > BLANK_AREA_BYTES) count = BLANK_AREA_BYTES;
  scr_write_n(state.row, state.first_col, state.shown_colour, state.display, count);
}

void field_echo_char(uint8_t character) {
  char cell = static_cast<char>(character);
  scr_write_n(state.row, static_cast<uint16_t>(state.first_col + cursor_slot), state.edit_colour,
              &cell, 1);
}

// Measures the text up to its first NUL, looking no further than byte length,
// and makes every byte from its end through byte length NUL.
void field_fit_buffer() {
  uint16_t end = 0;
  while (end < state.length && state.buf_first[end] != '\0') ++end;
  for (uint16_t index = end; index <= state.length; ++index) state.buf_first[index] = '\0';
}

// Copies upwards from the lower address, which suits overlapping ranges with target below source.
// With source just past buf_last nothing is copied and only the last slot is cleared, as when
// deleting there.
void field_shift_left(char* target, char* source) {
  while (source <= state.buf_last) *target++ = *source++;
  *state.buf_last = '\0';
}
