// The single-line field editor, its numeric checks and status-row messages.
//
// field_edit shows the caller's buffer (length + 1 bytes) in the field, takes
// keys until one ends the field and returns that key, or 0 when the cursor
// ran past the last slot. Slots hold NUL when empty; on return the buffer is
// a zero-terminated text. One field is edited at a time: all state lives in
// the static field_state.
#pragma once

#include <cstdint>

#include "input/keyboard.h"

enum : uint8_t {
  FIELD_SECRET = 0x08,     // type letter 'S'
  FIELD_PLAIN_INT = 0x10,  // numeric, no sign, no decimals: never checked
  FIELD_TEXT = 0x20,       // type letter other than 'N', 'Z', 'B'
  FIELD_NUMERIC = 0x40,    // type letter 'N', 'Z' or 'B'
  FIELD_SIGNED = 0x80,     // numeric with a sign letter other than 'N'
};

struct FieldState {
  uint8_t row;
  uint8_t first_col;
  uint8_t last_col;
  char* buf_first;
  char* buf_last;
  uint16_t length;
  uint8_t idle_colour;  // 'N'
  uint8_t edit_colour;  // 'R'
  uint8_t msg_row;      // the status row: 25, columns 1 to 80
  uint8_t msg_first_col;
  uint8_t msg_last_col;
  uint8_t msg_colour;  // 'H'
  uint8_t insert_cursor_top;
  uint8_t overwrite_cursor_top;
  uint8_t insert_cursor_bottom;
  uint8_t overwrite_cursor_bottom;
  uint8_t insert_mode;  // 0xFF insert, 0 overwrite
  uint8_t shown_colour;
  uint8_t flags;
  uint8_t decimals;
  KeyCode result;
  uint16_t max_int_digits;
  uint8_t msg_shown;     // 0xFF while a message is on the status row
  uint8_t check_failed;  // 0xFF when the last numeric check failed
  const char* display;   // the buffer, or the blank area for a secret field
};
extern FieldState field_state;

// The messages. field_decimals_message[0] is the message digit, '0' plus the
// field's decimals, read together with the text behind it.
extern const char FIELD_MSG_NUMERIC_ONLY[];
extern const char FIELD_MSG_NO_POINT[];
extern const char FIELD_MSG_NO_SIGN[];
extern const char FIELD_MSG_SIGN_FIRST[];
extern const char FIELD_MSG_TOO_LARGE[];
extern const char FIELD_MSG_ONE_POINT[];
extern char field_decimals_message[];

// row 1-25, column 1-80, column + length - 1 at most 80. type 'N', 'Z', 'B'
// numeric, 'S' secret, any other text; sign 'N' for none; decimals 0-9; init
// 'I' starts empty. Letters in either case.
KeyCode field_edit(uint8_t row, uint8_t column, uint16_t length, uint8_t type, uint8_t sign,
                   uint8_t decimals, char* buffer, uint8_t init);

void field_redisplay();
void field_echo_char(uint8_t character);
void field_fit_buffer();
// Copies the slots from source through the last one down onto target on,
// then puts NUL into the last slot.
void field_shift_left(char* target, char* source);

void field_check_numeric();
void field_trim_number();
bool field_check_digits();
void field_check_point();
void field_show_message(const char* text);
void field_clear_message();
