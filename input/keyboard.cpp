#include "input/keyboard.h"

#include "platform/pc.h"

namespace {

constexpr uint16_t TIMER_CONTROL = 0x43;
constexpr uint16_t TIMER_CHANNEL_2 = 0x42;
constexpr uint16_t SYSTEM_CONTROL = 0x61;
constexpr uint8_t TIMER2_SQUARE_WAVE = 0xB6;  // channel 2, low then high byte, mode 3, binary
constexpr uint8_t SPEAKER_GATE_AND_DATA = 0x03;

// A BIOS key word (scan code high, character low) as a KeyCode.
KeyCode key_code(uint16_t word) {
  uint8_t character = static_cast<uint8_t>(word);
  if (character == 0) return static_cast<KeyCode>(word & 0xFF00);
  return character;
}

}  // namespace

KeyCode key_read() {
  return key_code(bios_key_wait());
}

KeyCode key_poll() {
  uint16_t waiting = 0;
  if (!bios_key_check(&waiting)) return 0;
  return key_read();
}

void key_beep() {
  port_out(TIMER_CONTROL, TIMER2_SQUARE_WAVE);
  port_out(TIMER_CHANNEL_2, static_cast<uint8_t>(BEEP_DIVISOR & 0xFF));
  port_out(TIMER_CHANNEL_2, static_cast<uint8_t>(BEEP_DIVISOR >> 8));
  uint8_t kept = port_in(SYSTEM_CONTROL);
  port_out(SYSTEM_CONTROL, static_cast<uint8_t>(kept | SPEAKER_GATE_AND_DATA));
  // volatile keeps the compiler from removing the empty loop.
  volatile uint16_t countdown = BEEP_LOOP_COUNT;
  while (countdown != 0) countdown = static_cast<uint16_t>(countdown - 1);
  port_out(SYSTEM_CONTROL, kept);
}
