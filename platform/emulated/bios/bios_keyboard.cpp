#include "bios/bios_keyboard.h"

namespace emu {

BiosKeyboard::BiosKeyboard(Machine&) {}

void BiosKeyboard::push(uint16_t word) {
  buffer_.push_back(word);
}

void BiosKeyboard::push(std::initializer_list<uint16_t> words) {
  buffer_.insert(buffer_.end(), words.begin(), words.end());
}

void BiosKeyboard::announce_wait() {
  if (wait_hook_) wait_hook_();
}

uint16_t BiosKeyboard::wait_key() {
  if (buffer_.empty()) announce_wait();
  while (buffer_.empty()) {
    if (source_ == nullptr || !source_->supply(*this, true)) {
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
    if (empty_checks_ == 0) announce_wait();
    if (source_ != nullptr) source_->supply(*this, false);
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
