// Keys from the terminal for the emulated keyboard. A wait for a key
// sleeps in poll() until one comes; a test for one looks at the terminal
// without waiting, and a program that polls in vain sleeps here when the
// keyboard asks it to, until a key or a deadline. The front end's hot-key
// and window-size changes are handled on the way.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "bios/bios_keyboard.h"
#include "observer.h"
#include "keys.h"

namespace frontend {

class TerminalKeySource : public emu::MachineObserver {
 public:
  struct Handlers {
    std::function<void()> next_medium;  // the hot-key
    std::function<void()> resized;      // the window changed its size
  };

  TerminalKeySource(int fd, Handlers handlers) : fd_(fd), handlers_(std::move(handlers)) {}

  // A wait (16h/00h) blocks until a key comes; a test (16h/01h) takes a
  // key only if the terminal has sent one. True either way: the terminal
  // can always send more. Throws TerminalError when the terminal goes away.
  bool supply_keys(emu::BiosKeyboard& keyboard, bool wait) override;
  // Blocks until a key comes or timeout_ms have passed.
  bool wait_for_keys(emu::BiosKeyboard& keyboard, int timeout_ms) override;

 private:
  using Clock = std::chrono::steady_clock;

  // Pushes the next key, waiting up to timeout_ms (-1: no limit) for it;
  // false when none came in time.
  bool push_next_key(emu::BiosKeyboard& keyboard, int timeout_ms);
  // The next key the terminal sent, waiting up to timeout_ms (-1: no limit).
  std::optional<TerminalKey> next_key(int timeout_ms);
  // A key whose bytes are all in: a sequence left incomplete past its
  // time counts as it stands.
  std::optional<TerminalKey> complete_key();
  // Reads what the terminal sent, waiting up to timeout_ms (-1: no limit).
  // False when nothing came in time.
  bool read_input(int timeout_ms);

  int fd_;
  Handlers handlers_;
  TerminalKeys keys_;
  // Until when the rest of a sequence whose start came may still come.
  Clock::time_point sequence_deadline_{};
};

}  // namespace frontend
