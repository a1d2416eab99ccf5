// The emulated keyboard BIOS (int 16h): a buffer of BIOS key words, each the
// scan code in the high byte and the character in the low byte.
//
// Front ends and tests put keys in with push(), or observe the machine and
// are asked for keys whenever the program finds no new key. A program that
// waits for a key when none can come gets KeysExhausted instead of hanging:
// at once for a wait (16h/00h), and after EMPTY_CHECK_LIMIT consecutive
// empty tests (16h/01h, the keyboard port) for a program that polls while
// no source can give more.
//
// Every test for a key passes here (the built-in installer's BIOS calls, a
// DOS program's int 16h, DOS's console calls, the keyboard port), so this
// is where a program polling in a loop is told from one that works between
// its tests: after TESTS_BEFORE_SLEEP empty tests in a row, each within
// TIGHT_LOOP of the one before and with no work of the program's between,
// each further empty test sleeps until a key comes or the timer ticks.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <stdexcept>

namespace emu {

class Machine;
class Observers;

struct KeysExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The PC's timer as the sleep of a polling program needs it. Without one,
// a sleep lasts a whole tick.
class PollTimer {
 public:
  virtual ~PollTimer() = default;
  // Milliseconds to just past the next tick.
  virtual int ms_to_next_tick() = 0;
  // A sleep has ended: the tick's handlers may be due.
  virtual void slept() = 0;
};

class BiosKeyboard {
 public:
  static constexpr unsigned EMPTY_CHECK_LIMIT = 10000;
  static constexpr unsigned TESTS_BEFORE_SLEEP = 8;
  static constexpr std::chrono::microseconds TIGHT_LOOP{500};
  static constexpr int TICK_MS = 55;
  // The word the BIOS puts in the buffer for Ctrl-Break.
  static constexpr uint16_t CTRL_BREAK = 0x0000;

  explicit BiosKeyboard(Machine& machine);

  void push(uint16_t word);
  void push(std::initializer_list<uint16_t> words);
  void clear() { buffer_.clear(); }
  std::size_t pending() const { return buffer_.size(); }
  uint64_t keys_taken() const { return keys_taken_; }
  // Keys ever pushed; the n-th pushed (from 0) while it is still in the
  // buffer, for the keyboard port that shows each key as it comes.
  uint64_t keys_pushed() const { return keys_pushed_; }
  bool key_at(uint64_t serial, uint16_t* word) const;

  // int 16h/00h: waits for and takes the next key.
  uint16_t wait_key();
  // int 16h/01h: true with the next key, which stays in the buffer.
  bool check_key(uint16_t* key);
  // A test that finds no new key asks the sources without waiting, or in
  // a polling loop lets them wait up to the next tick; true when a key came.
  bool poll_sources();
  // The program did work of its own (a file call) since its last test:
  // the tests before it were no polling loop.
  void program_worked() { tight_tests_ = 0; }
  // The timer the sleeps keep to; the one it replaces comes back.
  PollTimer* set_timer(PollTimer* timer);
  // Whether Ctrl-Break came since the last call.
  bool take_break();

 private:
  using Clock = std::chrono::steady_clock;

  // Whether this empty test is one of a polling loop's.
  bool in_polling_loop();
  // Sleeps until a key comes or the next tick.
  void sleep_to_tick();

  Observers& observers_;
  PollTimer* timer_ = nullptr;
  std::deque<uint16_t> buffer_;
  unsigned empty_checks_ = 0;   // tests in a row that found no key
  unsigned dead_checks_ = 0;    // of them, those when no source could give one
  unsigned tight_tests_ = 0;    // of them, those close after the one before
  Clock::time_point last_empty_test_{};  // when the last empty test (and its sleep) ended
  bool break_ = false;
  uint64_t keys_taken_ = 0;
  uint64_t keys_pushed_ = 0;
};

}  // namespace emu
