// Keys in the system's key-code form, and the beep.
#pragma once

#include <cstdint>

using KeyCode = uint16_t;

constexpr KeyCode KEY_HOME = 0x4700;
constexpr KeyCode KEY_UP = 0x4800;
constexpr KeyCode KEY_LEFT = 0x4B00;
constexpr KeyCode KEY_RIGHT = 0x4D00;
constexpr KeyCode KEY_END = 0x4F00;
constexpr KeyCode KEY_DOWN = 0x5000;
constexpr KeyCode KEY_INS = 0x5200;
constexpr KeyCode KEY_DEL = 0x5300;
constexpr KeyCode KEY_CTRL_END = 0x7500;

constexpr uint16_t BEEP_DIVISOR = 1331;
constexpr uint16_t BEEP_LOOP_COUNT = 0x4000;

KeyCode key_read();
KeyCode key_poll();
void key_beep();
