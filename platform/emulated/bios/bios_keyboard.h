// The emulated keyboard BIOS (int 16h): a buffer of BIOS key words, each the
// scan code in the high byte and the character in the low byte.
//
// Front ends and tests put keys in with push(), or observe the machine and
// are asked for keys whenever the program finds the buffer empty. A program
// that waits for a key when none can come gets KeysExhausted instead of
// hanging: at once for a wait (16h/00h), and after EMPTY_CHECK_LIMIT
// consecutive empty tests (16h/01h) for a program that polls.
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

  explicit BiosKeyboard(Machine& machine);

  void push(uint16_t word);
  void push(std::initializer_list<uint16_t> words);
  void clear() { buffer_.clear(); }
  std::size_t pending() const { return buffer_.size(); }
  uint64_t keys_taken() const { return keys_taken_; }

  // int 16h/00h: waits for and takes the next key.
  uint16_t wait_key();
  // int 16h/01h: true with the next key, which stays in the buffer.
  bool check_key(uint16_t* key);

 private:
  Observers& observers_;
  std::deque<uint16_t> buffer_;
  unsigned empty_checks_ = 0;
  uint64_t keys_taken_ = 0;
};

}  // namespace emu
