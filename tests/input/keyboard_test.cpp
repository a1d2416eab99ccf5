#include "input/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine.h"
#include "platform/pc.h"

TEST(KeyCodes, BiosWordsBecomeTheThreeFormsFromBothReaders) {
  struct Case {
    uint16_t bios_word;
    KeyCode code;
  };
  const Case cases[] = {
      {0x1E61, 0x0061},                             // a: the character alone
      {0x1C0D, KEY_ENTER},                          // Enter
      {0x011B, KEY_ESC},                            // Esc
      {0x0E08, KEY_BACKSPACE}, {0x4B00, KEY_LEFT},  // an arrow: the scan code in the high byte
      {0x7500, KEY_CTRL_END},  {0x0F00, 0x0F00},    // Shift-Tab
      {0xE00D, 0x000D},                             // keypad Enter: a character, so the character
      {0x0082, 0x0082},                             // a character typed with Alt and the keypad
      {0x0000, 0x0000},                             // both bytes 0: no key can be told from it
  };
  emu::Machine machine({});
  for (const Case& c : cases) {
    machine.keyboard.push(c.bios_word);
    EXPECT_EQ(key_read(), c.code) << std::hex << c.bios_word;
    machine.keyboard.push(c.bios_word);
    EXPECT_EQ(key_poll(), c.code) << std::hex << c.bios_word;
    EXPECT_EQ(machine.keyboard.pending(), 0u);
  }
}

TEST(KeyPoll, EmptyBufferGivesZeroAtOnceAndAKeyOnce) {
  emu::Machine machine({});
  EXPECT_EQ(key_poll(), 0);
  EXPECT_EQ(key_poll(), 0);
  EXPECT_EQ(machine.keyboard.keys_taken(), 0u);
  machine.keyboard.push(0x3062);
  EXPECT_EQ(key_poll(), 'b');
  EXPECT_EQ(key_poll(), 0);
  EXPECT_EQ(machine.keyboard.keys_taken(), 1u);
}

TEST(KeyRead, RunningOutOfKeysFailsInsteadOfHanging) {
  emu::Machine machine({});
  EXPECT_THROW(key_read(), emu::KeysExhausted);
}

TEST(Beep, ProgramsTimerTwoAndPulsesTheSpeaker) {
  emu::Machine machine({});
  port_out(0x61, 0xA4);  // bits other than gate and speaker, set beforehand
  std::size_t first = machine.ports.writes().size();
  key_beep();
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  for (std::size_t i = first; i < machine.ports.writes().size(); ++i) {
    writes.emplace_back(machine.ports.writes()[i].port, machine.ports.writes()[i].value);
  }
  const std::vector<std::pair<uint16_t, uint8_t>> expected = {
      {0x43, 0xB6}, {0x42, 0x33}, {0x42, 0x05}, {0x61, 0xA7}, {0x61, 0xA4}};
  EXPECT_EQ(writes, expected);
  EXPECT_EQ(machine.ports.reads(0x61), 1u);
  EXPECT_EQ(machine.ports.system_control(), 0xA4);
  ASSERT_EQ(machine.ports.tones().size(), 1u);
  EXPECT_EQ(machine.ports.tones()[0].divisor, BEEP_DIVISOR);
  EXPECT_NEAR(machine.ports.tones()[0].frequency_hz, 1193182.0 / 1331, 1e-9);
  // The wait runs with interrupts enabled; the beep never touches the flag.
  EXPECT_TRUE(machine.ports.interrupts_enabled());
  EXPECT_EQ(machine.ports.cli_count(), 0u);
  EXPECT_EQ(machine.ports.timer2_divisor(), 1331u);  // the timer keeps the divisor
}

TEST(Beep, LeavesASpeakerThatWasOnSwitchedOn) {
  emu::Machine machine({});
  port_out(0x61, 0x03);
  key_beep();
  EXPECT_TRUE(machine.ports.speaker_on());
  EXPECT_TRUE(machine.ports.tones().empty());
}
