// An observer that types the keys of a key script, one each time the
// program finds the keyboard buffer empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bios/bios_keyboard.h"
#include "observer.h"

namespace frontend {

class ScriptedKeys : public emu::MachineObserver {
 public:
  explicit ScriptedKeys(std::vector<uint16_t> words) : words_(std::move(words)) {}

  // Pushes the next key, or returns false once the script is used up; the
  // keyboard then ends the run with emu::KeysExhausted.
  bool supply_keys(emu::BiosKeyboard& keyboard, bool wait) override;
  std::size_t remaining() const { return words_.size() - next_; }

 private:
  std::vector<uint16_t> words_;
  std::size_t next_ = 0;
};

}  // namespace frontend
