// The keyboard controller's ports as a program reads them: 60h the last
// scan code the keyboard sent, 64h the status with bit 0 set while a code
// waits at 60h. Each key that reaches the BIOS buffer is sent as its make
// code and then its release (the code with bit 7 set), in the order the
// keys came; the keys stay in the buffer for int 16h, as the BIOS's own
// keyboard handler would have put them there.
#pragma once

#include <cstdint>
#include <deque>

namespace emu {

class BiosKeyboard;

class KeyboardPort {
 public:
  static constexpr uint16_t DATA = 0x60;
  static constexpr uint16_t STATUS = 0x64;
  static constexpr uint8_t OUTPUT_FULL = 0x01;

  explicit KeyboardPort(BiosKeyboard& keyboard) : keyboard_(keyboard) {}

  // in 60h: the next code, or the last one again when none is new.
  // *fresh tells which.
  uint8_t read_data(bool* fresh);
  // in 64h: the system flag and the keyboard not inhibited, and
  // OUTPUT_FULL while a code waits.
  uint8_t read_status();

 private:
  // The codes of keys the port has not shown yet, asking the key sources
  // when there are none.
  bool have_code();
  void take_new_keys();

  BiosKeyboard& keyboard_;
  uint64_t shown_ = 0;  // the serial of the next key to send
  std::deque<uint8_t> codes_;
  uint8_t last_ = 0;
};

}  // namespace emu
