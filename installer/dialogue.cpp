// The two-field dialogue: the source drive and the destination path, each
// corrected by its fix rule as soon as its field ends.
#include "input/field.h"
#include "install.h"
#include "install_state.h"
#include "screen/draw.h"
#include "texts.h"

namespace {

constexpr uint16_t FIELD_SOURCE = 0;
constexpr uint16_t FIELD_DESTINATION = 1;

struct DialogueField {
  uint8_t row;
  uint8_t column;
  uint16_t length;
  char* text;
  void (*fix)(char*);
};

const DialogueField dialogue_fields[2] = {
    {11, 47, SOURCE_FIELD_LENGTH, install_state.source, install_fix_source},
    {17, 34, DESTINATION_FIELD_LENGTH, install_state.destination, install_fix_destination},
};

bool is_one_of(char c, const char* letters) {
  for (; *letters != 0; ++letters) {
    if (c == *letters) return true;
  }
  return false;
}

// Edits one field, applies its fix rule and shows the corrected text.
// Returns the key that ended the field.
KeyCode edit_field(uint16_t field) {
  const DialogueField& f = dialogue_fields[field];
  install_message(TEXT_FIELD_PROMPTS[field], 'N');
  KeyCode key = field_edit(f.row, f.column, f.length, 'C', 'N', 0, f.text, 'U');
  f.fix(f.text);
  scr_write(f.row, f.column, 'N', f.text);
  return key;
}

}  // namespace

void install_fix_source(char* source) {
  if (!is_one_of(source[0], "ABab")) source[0] = 'A';
}

void install_fix_destination(char* destination) {
  if (!is_one_of(destination[0], "CDEFcdef")) destination[0] = 'C';
  if (destination[1] == ':') return;
  uint16_t end = 1;
  while (destination[end] != 0) ++end;
  for (uint16_t i = end + 1; i > 1; --i) destination[i] = destination[i - 1];
  destination[1] = ':';
}

void install_dialogue() {
  uint16_t field = FIELD_SOURCE;
  bool done = false;
  while (!done) {
    // Only the low byte counts; an extended key's low byte is 0.
    const uint8_t key = static_cast<uint8_t>(edit_field(field));
    if (key == KEY_ESC) {
      install_state.cancelled = 0xFF;
      done = true;
    }
    if (key == KEY_ENTER && field == FIELD_DESTINATION) {
      done = true;
    } else {
      field = field == FIELD_SOURCE ? FIELD_DESTINATION : FIELD_SOURCE;
    }
  }
}
