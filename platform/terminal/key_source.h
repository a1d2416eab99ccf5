// Keys from the terminal for the emulated keyboard. While the program
// waits for a key the process sleeps in poll(); the front end's hot-key
// and window-size changes are handled there too.
#pragma once

#include <functional>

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

  // Blocks until a key comes, for a wait and for a test alike: the program
  // tests the keyboard only in a loop that waits for a key, and blocking
  // here keeps that loop from spinning. Throws TerminalError when the
  // terminal goes away.
  bool supply_keys(emu::BiosKeyboard& keyboard, bool wait) override;

 private:
  // Reads what the terminal sent, waiting up to timeout_ms (-1: no limit).
  // False when nothing came in time.
  bool read_input(int timeout_ms);

  int fd_;
  Handlers handlers_;
  TerminalKeys keys_;
};

}  // namespace frontend
