/*
 * Hands out one word per call, whether or not the caller waits.
 */
#include "scripted_keys.h"

namespace frontend {

bool ScriptedKeys::supply_keys(emu::BiosKeyboard& keyboard, bool) {
  if (next_ == words_.size()) return false;
  keyboard.push(words_[next_++]);
  return true;
}

}  // namespace frontend
