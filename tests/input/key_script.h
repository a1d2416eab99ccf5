// A key script for the field editor tests: hands the program one key each
// time it finds the buffer empty, and notes what the screen showed then.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "machine.h"
#include "scripted_keys.h"

namespace qz5test {

// A piece of a script: a text typed key by key, or one BIOS key word.
struct KeyPiece {
  KeyPiece(const char* typed) : text(typed) {}  // NOLINT: scripts read better without casts
  KeyPiece(uint16_t key) : word(key) {}         // NOLINT
  std::string text;
  uint16_t word = 0;
};

inline std::vector<uint16_t> keys(std::initializer_list<KeyPiece> pieces) {
  std::vector<uint16_t> words;
  for (const KeyPiece& piece : pieces) {
    if (piece.text.empty()) {
      words.push_back(piece.word);
    } else {
      for (char c : piece.text) words.push_back(static_cast<uint8_t>(c));
    }
  }
  return words;
}

// What the screen showed when the program asked for a key.
struct Snapshot {
  std::vector<std::string> text;  // the 25 rows
  std::vector<std::string> attrs;
  emu::CursorState cursor;
  const std::string& status_row() const { return text[24]; }
};

// Notes the screen each time the program asks for a key, and lets the
// headless front end's typist hand the keys in.
class KeyScript : public emu::MachineObserver {
 public:
  KeyScript(emu::Machine& machine, std::vector<uint16_t> words)
      : machine_(machine), keys_(std::move(words)) {
    machine.observers.add(this);
  }
  ~KeyScript() override { machine_.observers.remove(this); }

  bool supply_keys(emu::BiosKeyboard& keyboard, bool wait) override {
    snapshots_.push_back(
        {machine_.video.screen_text(), machine_.video.screen_attrs(), machine_.video.cursor()});
    return keys_.supply_keys(keyboard, wait);
  }

  const std::vector<Snapshot>& snapshots() const { return snapshots_; }
  std::size_t keys_left() const { return keys_.remaining(); }

 private:
  emu::Machine& machine_;
  frontend::ScriptedKeys keys_;
  std::vector<Snapshot> snapshots_;
};

}  // namespace qz5test
