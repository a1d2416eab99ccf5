// Keys in the system's key-code form, and the beep.
//
// A KeyCode is a plain key's character in the low byte (high byte 0), an
// extended key's scan code in the high byte (low byte 0), or 0 for no key.
#pragma once

#include <cstdint>

using KeyCode = uint16_t;

constexpr KeyCode KEY_BACKSPACE = 8;
constexpr KeyCode KEY_TAB = 9;
constexpr KeyCode KEY_ENTER = 13;
constexpr KeyCode KEY_ESC = 27;
constexpr KeyCode KEY_HOME = 0x4700;
constexpr KeyCode KEY_UP = 0x4800;
constexpr KeyCode KEY_LEFT = 0x4B00;
constexpr KeyCode KEY_RIGHT = 0x4D00;
constexpr KeyCode KEY_END = 0x4F00;
constexpr KeyCode KEY_DOWN = 0x5000;
constexpr KeyCode KEY_INS = 0x5200;
constexpr KeyCode KEY_DEL = 0x5300;
constexpr KeyCode KEY_CTRL_END = 0x7500;

constexpr uint16_t BEEP_DIVISOR = 1331;  // about 896 Hz from the timer's 1,193,182 Hz
constexpr uint16_t BEEP_LOOP_COUNT = 0x4000;

// Waits for a key and takes it.
KeyCode key_read();
// Takes a waiting key, or returns 0 at once when none waits.
KeyCode key_poll();
// Sounds the speaker for a busy-wait of BEEP_LOOP_COUNT, interrupts enabled.
void key_beep();
