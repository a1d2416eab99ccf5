/*
 * Checks that KeyboardPort turns the keys queued in the machine's BiosKeyboard into scan codes
 * without taking them from the queue. read_all drains the port for as long as its status shows a
 * waiting byte. The tests compare those codes with the keys pushed.
 */
#include "bios/keyboard_port.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine.h"

namespace {

std::vector<uint8_t> read_all(emu::KeyboardPort& port) {
  std::vector<uint8_t> codes;
  while (port.read_status() & emu::KeyboardPort::OUTPUT_FULL) {
    bool fresh = false;
    codes.push_back(port.read_data(&fresh));
    EXPECT_TRUE(fresh);
  }
  return codes;
}

}  // namespace

TEST(KeyboardPort, SendsEachKeyInOrderAsMakeAndRelease) {
  emu::Machine machine({});
  emu::KeyboardPort port(machine.keyboard);
  machine.keyboard.push({0x1E61, 0x011B, 0x0041, emu::BiosKeyboard::CTRL_BREAK});
  // A release code is the make code plus 80h, as in 1Eh and 9Eh; Ctrl-Break sends E0h before both.
  EXPECT_EQ(read_all(port), (std::vector<uint8_t>{0x1E, 0x9E, 0x01, 0x81, 0xE0, 0x46, 0xE0, 0xC6}))
      << "a key typed with Alt and the keypad has no code";
  EXPECT_EQ(machine.keyboard.pending(), 4u) << "the keys stay for int 16h";
  bool fresh = true;
  EXPECT_EQ(port.read_data(&fresh), 0xC6);  // the last code again
  EXPECT_FALSE(fresh);
  EXPECT_EQ(port.read_status(), 0x14);
}

TEST(KeyboardPort, SkipsKeysInt16hTookFirst) {
  emu::Machine machine({});
  emu::KeyboardPort port(machine.keyboard);
  machine.keyboard.push({0x1E61, 0x3062});
  machine.keyboard.wait_key();
  EXPECT_EQ(read_all(port), (std::vector<uint8_t>{0x30, 0xB0}));
  machine.keyboard.push(0x2E63);
  EXPECT_EQ(read_all(port), (std::vector<uint8_t>{0x2E, 0xAE}));
}
