// BIOS video (int 10h) and keyboard (int 16h) services.
#include "platform/pc.h"
#include "registers.h"

namespace {

void video(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
  Registers r{};
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  int10(&r);
}

}  // namespace

void bios_set_video_mode(uint8_t mode) {
  video(pair(0x00, mode), 0, 0, 0);
}

void bios_set_cursor_type(uint8_t start, uint8_t end) {
  // CH takes the cursor's first scan line, CL its last.
  video(0x0100, 0, pair(start, end), 0);
}

void bios_set_cursor_position(uint8_t row, uint8_t column) {
  video(0x0200, 0, 0, pair(row, column));
}

void bios_set_cursor_position_unguarded(uint8_t row, uint8_t column) {
  Registers r{};
  r.ax = 0x0200;
  r.dx = pair(row, column);
  int10_unguarded(&r);
}

void bios_get_cursor_position(uint8_t* row, uint8_t* column) {
  // The zeroed BX asks for page 0.
  Registers r{};
  r.ax = 0x0300;
  int10(&r);
  *row = high(r.dx);
  *column = low(r.dx);
}

uint16_t bios_key_wait() {
  Registers r{};
  r.ax = 0x0000;
  int16(&r);
  // The scan code is in the high byte, the character in the low one.
  return r.ax;
}

bool bios_key_check(uint16_t* key) {
  Registers r{};
  r.ax = 0x0100;
  int16(&r);
  // Zero flag set means no key is waiting, and *key stays untouched. A key reported here remains
  // in the buffer until bios_key_wait takes it.
  if (r.flags & FLAG_ZERO) return false;
  *key = r.ax;
  return true;
}
