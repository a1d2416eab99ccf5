/*
 * Feeds port reads from the keyboard buffer without removing keys, using a serial number to
 * remember which were already turned into codes.
 */
#include "bios/keyboard_port.h"

#include "bios/bios_keyboard.h"

namespace emu {

namespace {

constexpr uint8_t kReleased = 0x80;
constexpr uint8_t kStatusIdle = 0x14;  // system flag, keyboard enabled

}  // namespace

void KeyboardPort::take_new_keys() {
  const uint64_t first_held = keyboard_.keys_pushed() - keyboard_.pending();
  // With 10 keys pushed and 3 pending, the oldest held is serial 7, so a shown_ of 5 skips to 7.
  if (shown_ < first_held) shown_ = first_held;  // taken by int 16h before the port saw them
  for (uint16_t word = 0; keyboard_.key_at(shown_, &word); ++shown_) {
    if (word == BiosKeyboard::CTRL_BREAK) {
      codes_.insert(codes_.end(), {0xE0, 0x46, 0xE0, 0x46 | kReleased});
      continue;
    }
    const auto scan = static_cast<uint8_t>(word >> 8);
    // Bit 7 marks a release, so larger codes cannot be sent.
    if (scan == 0 || scan >= kReleased) continue;  // typed with Alt and the keypad
    codes_.push_back(scan);
    codes_.push_back(static_cast<uint8_t>(scan | kReleased));
  }
}

bool KeyboardPort::have_code() {
  take_new_keys();
  // The sources are asked only once the queue is empty.
  if (codes_.empty() && keyboard_.poll_sources()) take_new_keys();
  return !codes_.empty();
}

uint8_t KeyboardPort::read_data(bool* fresh) {
  *fresh = have_code();
  if (*fresh) {
    last_ = codes_.front();
    codes_.pop_front();
  }
  return last_;
}

uint8_t KeyboardPort::read_status() {
  return static_cast<uint8_t>(kStatusIdle | (have_code() ? OUTPUT_FULL : 0));
}

}  // namespace emu
