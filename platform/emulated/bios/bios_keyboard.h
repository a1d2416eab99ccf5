// The emulated keyboard BIOS (int 16h): a buffer of BIOS key words, each the
// scan code in the high byte and the character in the low byte.
//
// Front ends and tests put keys in with push(), or observe the machine and
// are asked for keys whenever the program finds no new key. A program that
// waits for a key when none can come gets KeysExhausted instead of hanging:
// at once for a wait (16h/00h), and after EMPTY_CHECK_LIMIT consecutive
// empty tests (16h/01h, the keyboard port) for a program that polls while
// no source can give more.
#pragma once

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

class BiosKeyboard {
 public:
  static constexpr unsigned EMPTY_CHECK_LIMIT = 10000;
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
  // A test that finds no new key asks the sources without waiting; true
  // when a key came.
  bool poll_sources();
  // A program polling in vain sleeps: until a key comes or timeout_ms
  // have passed, at once when no source can give a key.
  void idle(int timeout_ms);
  // Whether Ctrl-Break came since the last call.
  bool take_break();

 private:
  Observers& observers_;
  std::deque<uint16_t> buffer_;
  unsigned empty_checks_ = 0;   // tests in a row that found no key
  unsigned dead_checks_ = 0;    // of them, those when no source could give one
  bool sources_live_ = false;   // what the sources said at the last test
  bool break_ = false;
  uint64_t keys_taken_ = 0;
  uint64_t keys_pushed_ = 0;
};

}  // namespace emu
