#include "terminal_front_end.h"

#include "signals.h"
#include "speaker.h"
#include "status_line.h"

namespace frontend {

TerminalFrontEnd::TerminalFrontEnd(emu::Machine& machine)
    : machine_(machine),
      // Without colours the screen takes the monochrome adapter's styles, so
      // that reverse video still shows the field being edited.
      display_({machine.config().adapter == emu::Adapter::mono || !session_.colours(),
                session_.colours(), session_.utf8()}),
      keys_(session_.input_fd(), {[this] {
                                    if (hot_key_drive_ != 0)
                                      machine_.files.insert_next_medium(hot_key_drive_);
                                  },
                                  [this] {
                                    session_.resize();
                                    redraw();
                                  }}),
      hot_key_drive_(hot_key_drive(machine.config().drives)) {
  machine_.observers.add(this);
  redraw();
}

void TerminalFrontEnd::tone(const emu::ToneEvent& tone) {
  redraw();
  sound_tone(tone);
}

void TerminalFrontEnd::end() {
  if (!attached_) return;
  attached_ = false;
  machine_.observers.remove(this);
  // The program's last screen stays on the terminal, as it does on a PC.
  session_.end(display_.shown_rows(machine_.video));
}

std::string TerminalFrontEnd::status() const {
  std::vector<DisketteDrive> drives;
  for (const auto& [letter, media] : machine_.config().drives) {
    if (letter == 'A' || letter == 'B') {
      const size_t current = machine_.files.current_medium(letter);
      const size_t next = machine_.files.medium_at_next_scan(letter);
      drives.push_back({letter, media, current,
                        next != current ? std::optional(next) : std::nullopt,
                        machine_.files.drive_contents(letter)});
    }
  }
  return status_line(drives, hot_key_drive_);
}

void TerminalFrontEnd::redraw() {
  // The window may have changed while the program worked between its
  // tests for a key, where the key source notices it.
  if (take_window_change()) session_.resize();
  display_.draw(machine_.video, status());
  last_redraw_ = std::chrono::steady_clock::now();
}

void TerminalFrontEnd::redraw_if_due() {
  constexpr auto interval = std::chrono::milliseconds(40);
  if (std::chrono::steady_clock::now() - last_redraw_ >= interval) redraw();
}

}  // namespace frontend
