#include "bios/bios_keyboard.h"

#include <chrono>
#include <thread>

#include "machine.h"

namespace emu {

BiosKeyboard::BiosKeyboard(Machine& machine) : observers_(machine.observers) {}

void BiosKeyboard::push(uint16_t word) {
  buffer_.push_back(word);
  ++keys_pushed_;
  if (word == CTRL_BREAK) break_ = true;
}

void BiosKeyboard::push(std::initializer_list<uint16_t> words) {
  for (uint16_t word : words) push(word);
}

bool BiosKeyboard::key_at(uint64_t serial, uint16_t* word) const {
  const uint64_t first = keys_pushed_ - buffer_.size();
  if (serial < first || serial >= keys_pushed_) return false;
  *word = buffer_[static_cast<std::size_t>(serial - first)];
  return true;
}

uint16_t BiosKeyboard::wait_key() {
  if (buffer_.empty()) observers_.key_wait();
  while (buffer_.empty()) {
    if (!observers_.supply_keys(*this, true)) {
      throw KeysExhausted("the keys ran out while the program waited for a key");
    }
  }
  empty_checks_ = dead_checks_ = 0;
  uint16_t word = buffer_.front();
  buffer_.pop_front();
  ++keys_taken_;
  return word;
}

bool BiosKeyboard::poll_sources() {
  const uint64_t before = keys_pushed_;
  if (empty_checks_ == 0) observers_.key_wait();
  sources_live_ = observers_.supply_keys(*this, false);
  if (keys_pushed_ != before) {
    empty_checks_ = dead_checks_ = 0;
    return true;
  }
  ++empty_checks_;
  if (!sources_live_ && ++dead_checks_ >= EMPTY_CHECK_LIMIT) {
    throw KeysExhausted("the keys ran out while the program polled for a key");
  }
  return false;
}

bool BiosKeyboard::check_key(uint16_t* key) {
  if (buffer_.empty() && !poll_sources()) return false;
  empty_checks_ = dead_checks_ = 0;
  *key = buffer_.front();
  return true;
}

void BiosKeyboard::idle(int timeout_ms) {
  if (!sources_live_ || timeout_ms <= 0) return;
  const uint64_t before = keys_pushed_;
  if (observers_.wait_for_keys(*this, timeout_ms) || keys_pushed_ != before) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
}

bool BiosKeyboard::take_break() {
  const bool came = break_;
  break_ = false;
  return came;
}

}  // namespace emu
