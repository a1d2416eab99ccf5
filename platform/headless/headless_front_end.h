// The headless front end: keys from a key script, the screen into a file
// each time the program waits for a key and once at the end.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "front_end.h"
#include "machine.h"
#include "screen_file.h"
#include "scripted_keys.h"

namespace frontend {

class HeadlessFrontEnd : public emu::FrontEnd {
 public:
  // Throws KeyScriptError for a bad script, std::runtime_error when the
  // screen file can't be written.
  HeadlessFrontEnd(emu::Machine& machine, std::string_view key_script,
                   const std::optional<std::filesystem::path>& screen_file);
  ~HeadlessFrontEnd() override;
  HeadlessFrontEnd(const HeadlessFrontEnd&) = delete;
  HeadlessFrontEnd& operator=(const HeadlessFrontEnd&) = delete;

  // Writes the last screen and leaves the machine alone.
  void end() override;

  bool supply_keys(emu::BiosKeyboard& keyboard, bool wait) override {
    return keys_.supply_keys(keyboard, wait);
  }
  void key_wait() override;

 private:
  emu::Machine& machine_;
  ScriptedKeys keys_;
  std::optional<ScreenFile> screen_;
  bool attached_ = true;
};

}  // namespace frontend
