#include "bios/bios_keyboard.h"

#include "machine.h"

namespace emu {

BiosKeyboard::BiosKeyboard(Machine& machine) : observers_(machine.observers) {}

void BiosKeyboard::push(uint16_t word) {
  buffer_.push_back(word);
}

void BiosKeyboard::push(std::initializer_list<uint16_t> words) {
  buffer_.insert(buffer_.end(), words.begin(), words.end());
}

uint16_t BiosKeyboard::wait_key() {
  if (buffer_.empty()) observers_.key_wait();
  while (buffer_.empty()) {
    if (!observers_.supply_keys(*this, true)) {
      throw KeysExhausted("the keys ran out while the program waited for a key");
    }
  }
  empty_checks_ = 0;
  uint16_t word = buffer_.front();
  buffer_.pop_front();
  ++keys_taken_;
  return word;
}

bool BiosKeyboard::check_key(uint16_t* key) {
  if (buffer_.empty()) {
    if (empty_checks_ == 0) observers_.key_wait();
    observers_.supply_keys(*this, false);
  }
  if (buffer_.empty()) {
    if (++empty_checks_ >= EMPTY_CHECK_LIMIT) {
      throw KeysExhausted("the keys ran out while the program polled for a key");
    }
    return false;
  }
  empty_checks_ = 0;
  *key = buffer_.front();
  return true;
}

}  // namespace emu
