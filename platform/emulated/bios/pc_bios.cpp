// The seam's BIOS video and BIOS keyboard services on the current emulated
// machine. The stack guard of the video calls has nothing to guard here;
// the video BIOS records which calls had it.
#include "machine.h"
#include "platform/pc.h"

using emu::Machine;

void bios_set_video_mode(uint8_t mode) {
  Machine::current().video.set_mode(mode);
}

void bios_set_cursor_type(uint8_t start, uint8_t end) {
  Machine::current().video.set_cursor_type(start, end);
}

void bios_set_cursor_position(uint8_t row, uint8_t column) {
  Machine::current().video.set_cursor_position(row, column, true);
}

void bios_set_cursor_position_unguarded(uint8_t row, uint8_t column) {
  Machine::current().video.set_cursor_position(row, column, false);
}

void bios_get_cursor_position(uint8_t* row, uint8_t* column) {
  Machine::current().video.get_cursor_position(row, column);
}

uint16_t bios_key_wait() {
  return Machine::current().keyboard.wait_key();
}

bool bios_key_check(uint16_t* key) {
  return Machine::current().keyboard.check_key(key);
}
