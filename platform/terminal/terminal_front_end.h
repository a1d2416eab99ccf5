// The terminal front end: shows the machine's screen, takes its keys from
// the terminal, rings its beeps, and lets the user change diskettes.
#pragma once

#include <chrono>
#include <string>

#include "display.h"
#include "key_source.h"
#include "front_end.h"
#include "machine.h"
#include "session.h"

namespace frontend {

class TerminalFrontEnd : public emu::FrontEnd {
 public:
  // Takes over the terminal; throws TerminalError when it can't.
  explicit TerminalFrontEnd(emu::Machine& machine);
  ~TerminalFrontEnd() override { end(); }
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  // Leaves the machine alone and gives the terminal back, with the text of
  // the screen the program left.
  void end() override;
  // Whether a DOS program runs on the processor (not the built-in
  // installer): its Ctrl-C is a key for it, as on DOS.
  void dos_program_runs(bool runs) { session_.pass_interrupt_key(runs); }

  // What it hears from the machine.
  // A program that polls draws between its tests: what it drew shows, at
  // most every few hundredths of a second, and before it sleeps.
  bool supply_keys(emu::BiosKeyboard& keyboard, bool wait) override {
    if (!wait) redraw_if_due();
    return keys_.supply_keys(keyboard, wait);
  }
  bool wait_for_keys(emu::BiosKeyboard& keyboard, int timeout_ms) override {
    redraw();
    return keys_.wait_for_keys(keyboard, timeout_ms);
  }
  void key_wait() override { redraw(); }
  void tone(const emu::ToneEvent& tone) override;
  void medium_changed(char, size_t) override { redraw(); }
  void file_activity() override { redraw_if_due(); }

 private:
  void redraw();
  // Redraws while the program works, at most every few hundredths of a
  // second, so that its progress texts show.
  void redraw_if_due();
  std::string status() const;

  emu::Machine& machine_;
  TerminalSession session_;
  Display display_;
  TerminalKeySource keys_;
  char hot_key_drive_ = 0;
  bool attached_ = true;
  std::chrono::steady_clock::time_point last_redraw_{};
};

}  // namespace frontend
