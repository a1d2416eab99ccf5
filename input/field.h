// The single-line field editor, its numeric checks and status-row messages.
#pragma once

#include <cstdint>

#include "input/keyboard.h"

enum : uint8_t {
  FIELD_SECRET = 0x08,
  FIELD_PLAIN_INT = 0x10,
  FIELD_TEXT = 0x20,
  FIELD_NUMERIC = 0x40,
  FIELD_SIGNED = 0x80,
};

struct FieldState {
  uint8_t row;
  uint8_t first_col;
  uint8_t last_col;
  char* buf_first;
  char* buf_last;
  uint16_t length;
  uint8_t idle_colour;
  uint8_t edit_colour;
  uint8_t msg_row;
  uint8_t msg_first_col;
  uint8_t msg_last_col;
  uint8_t msg_colour;
  uint8_t insert_cursor_top;
  uint8_t overwrite_cursor_top;
  uint8_t insert_cursor_bottom;
  uint8_t overwrite_cursor_bottom;
  uint8_t insert_mode;
  uint8_t shown_colour;
  uint8_t flags;
  uint8_t decimals;
  KeyCode result;
  uint16_t max_int_digits;
  uint8_t msg_shown;
  uint8_t check_failed;
  const char* display;
};
extern FieldState field_state;

KeyCode field_edit(uint8_t row, uint8_t column, uint16_t length, uint8_t type, uint8_t sign,
                   uint8_t decimals, char* buffer, uint8_t init);

void field_redisplay();
void field_echo_char(uint8_t character);
void field_fit_buffer();
void field_shift_left(char* target, char* source);

void field_check_numeric();
void field_trim_number();
bool field_check_digits();
void field_check_point();
void field_show_message(const char* text);
void field_clear_message();
