/*
 * Checks a numeric entry in the buffer and stops at the first rule it breaks. Leading blanks are
 * trimmed first, so that the digit count starts at the sign or the first digit. The point check
 * runs only after that count has passed, so one check shows at most one message.
 */
#include "input/field.h"

namespace {

constexpr uint8_t ON = 0xFF;

FieldState& state = field_state;

bool is_digit_or_above(char byte) {
  return static_cast<uint8_t>(byte) >= '0';
}

void fail(const char* message) {
  state.check_failed = ON;
  field_show_message(message);
}

}  // namespace

void field_check_numeric() {
  state.check_failed = 0;
  if ((state.flags & FIELD_PLAIN_INT) != 0) return;
  field_trim_number();
  if (!field_check_digits()) return;
  if (state.decimals > 0) field_check_point();
}

void field_trim_number() {
  char* first = state.buf_first;
  bool all_blank = true;
  for (uint16_t index = 0; index < state.length; ++index) {
    if (first[index] != ' ') all_blank = false;
  }
  // An empty or all-blank entry becomes the text "0".
  if (first[0] == '\0' || all_blank) {
    first[0] = '0';
    first[1] = '\0';
    return;
  }
  while (first[0] == ' ') field_shift_left(first, first + 1);
}

bool field_check_digits() {
  const char* at = state.buf_first;
  uint16_t budget = state.length;
  if ((state.flags & FIELD_SIGNED) != 0 && (*at == '-' || *at == '+')) {
    ++at;
    --budget;
  }
  uint16_t digits = 0;
  while (budget > 0 && is_digit_or_above(*at)) {
    ++digits;
    ++at;
    --budget;
  }
  // In a signed field with max_int_digits 3, "-1234" skips the sign, counts 4 and fails; "123.4"
  // stops at the point with 3 and passes.
  if (digits <= state.max_int_digits) return true;
  fail(FIELD_MSG_TOO_LARGE);
  return false;
}

void field_check_point() {
  const char* point = state.buf_first;
  while (point <= state.buf_last && *point != '.') ++point;
  if (point > state.buf_last) return;
  for (const char* later = point + 1; later <= state.buf_last; ++later) {
    if (*later == '.') {
      fail(FIELD_MSG_ONE_POINT);
      return;
    }
  }
  uint16_t places = 0;
  for (const char* after = point + 1; after <= state.buf_last && is_digit_or_above(*after);
       ++after) {
    ++places;
  }
  // With decimals 2, "1.234" counts 3 places and fails.
  if (places > state.decimals) fail(field_decimals_message);
}
