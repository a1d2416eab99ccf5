// The seam's BIOS video and BIOS keyboard services on the current emulated
// machine; each call is traced when the machine has a trace. The stack
// guard of the video calls has nothing to guard here; the video BIOS
// records which calls had it.
#include <string>

#include "machine.h"
#include "platform/pc.h"

using emu::Machine;
using emu::Trace;
using emu::current_trace;

namespace {

std::string place(uint8_t row, uint8_t column) {
  return "row=" + std::to_string(row) + " column=" + std::to_string(column);
}

}  // namespace

void bios_set_video_mode(uint8_t mode) {
  Machine::current().video.set_mode(mode);
  if (Trace* t = current_trace()) t->call("int 10h/00h set mode", "mode=" + Trace::hex(mode), "ok");
}

void bios_set_cursor_type(uint8_t start, uint8_t end) {
  Machine::current().video.set_cursor_type(start, end);
  if (Trace* t = current_trace()) {
    t->call("int 10h/01h cursor type", "start=" + Trace::hex(start) + " end=" + Trace::hex(end),
            "ok");
  }
}

void bios_set_cursor_position(uint8_t row, uint8_t column) {
  Machine::current().video.set_cursor_position(row, column, true);
  if (Trace* t = current_trace()) t->call("int 10h/02h set cursor", place(row, column), "ok");
}

void bios_set_cursor_position_unguarded(uint8_t row, uint8_t column) {
  Machine::current().video.set_cursor_position(row, column, false);
  if (Trace* t = current_trace()) t->call("int 10h/02h set cursor", place(row, column) + " unguarded", "ok");
}

void bios_get_cursor_position(uint8_t* row, uint8_t* column) {
  Machine::current().video.get_cursor_position(row, column);
  if (Trace* t = current_trace()) t->call("int 10h/03h get cursor", "", place(*row, *column));
}

uint16_t bios_key_wait() {
  const uint16_t key = Machine::current().keyboard.wait_key();
  if (Trace* t = current_trace()) t->call("int 16h/00h wait for key", "", "key=" + Trace::hex(key, 4));
  return key;
}

bool bios_key_check(uint16_t* key) {
  const bool ready = Machine::current().keyboard.check_key(key);
  if (Trace* t = current_trace()) {
    t->call("int 16h/01h check for key", "", ready ? "key=" + Trace::hex(*key, 4) : "none");
  }
  return ready;
}
