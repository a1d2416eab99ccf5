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
  empty_checks_ = dead_checks_ = tight_tests_ = 0;
  uint16_t word = buffer_.front();
  buffer_.pop_front();
  ++keys_taken_;
  return word;
}

bool BiosKeyboard::poll_sources() {
  const uint64_t before = keys_pushed_;
  if (empty_checks_ == 0) observers_.key_wait();
  const bool live = observers_.supply_keys(*this, false);
  if (keys_pushed_ == before && live && in_polling_loop()) sleep_to_tick();
  if (keys_pushed_ != before) {
    empty_checks_ = dead_checks_ = tight_tests_ = 0;
    return true;
  }
  ++empty_checks_;
  last_empty_test_ = Clock::now();
  if (!live && ++dead_checks_ >= EMPTY_CHECK_LIMIT) {
    throw KeysExhausted("the keys ran out while the program polled for a key");
  }
  return false;
}

// The time from the end of the last empty test (and its sleep) to this one
// is the program's own: longer than a tight loop's, and the program is
// left to run at its speed.
bool BiosKeyboard::in_polling_loop() {
  const bool close_after = empty_checks_ > 0 && Clock::now() - last_empty_test_ <= TIGHT_LOOP;
  if (!close_after) tight_tests_ = 0;
  if (tight_tests_ < TESTS_BEFORE_SLEEP) ++tight_tests_;
  return tight_tests_ >= TESTS_BEFORE_SLEEP;
}

// A source that can wait blocks until a key or the time; else the
// keyboard sleeps the time away itself. The sleep ends just past the next
// tick, so the tick count and the timer's handlers go on as if the program
// had spun all the while.
void BiosKeyboard::sleep_to_tick() {
  const int timeout_ms = timer_ != nullptr ? timer_->ms_to_next_tick() : TICK_MS;
  const uint64_t before = keys_pushed_;
  if (!observers_.wait_for_keys(*this, timeout_ms) && keys_pushed_ == before) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
  }
  if (timer_ != nullptr) timer_->slept();
}

bool BiosKeyboard::check_key(uint16_t* key) {
  if (buffer_.empty() && !poll_sources()) return false;
  empty_checks_ = dead_checks_ = tight_tests_ = 0;
  *key = buffer_.front();
  return true;
}

PollTimer* BiosKeyboard::set_timer(PollTimer* timer) {
  PollTimer* const replaced = timer_;
  timer_ = timer;
  return replaced;
}

bool BiosKeyboard::take_break() {
  const bool came = break_;
  break_ = false;
  return came;
}

}  // namespace emu
