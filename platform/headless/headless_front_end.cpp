/*
 * Feeds scripted keys to the machine and snapshots its screen at each key wait, then once more at
 * the end.
 */
#include "headless_front_end.h"

#include "key_script.h"

namespace frontend {

HeadlessFrontEnd::HeadlessFrontEnd(emu::Machine& machine, std::string_view key_script,
                                   const std::optional<std::filesystem::path>& screen_file)
    : machine_(machine), keys_(parse_key_script(key_script)) {
  if (screen_file) screen_.emplace(*screen_file);
  // Registered last, so a bad script or screen file throws before the machine holds a pointer to
  // this object.
  machine_.observers.add(this);
}

HeadlessFrontEnd::~HeadlessFrontEnd() {
  machine_.observers.remove(this);
}

void HeadlessFrontEnd::key_wait() {
  if (screen_) screen_->write(machine_.video);
}

void HeadlessFrontEnd::end() {
  if (!attached_) return;
  attached_ = false;
  machine_.observers.remove(this);
  if (screen_) screen_->write(machine_.video);
}

}  // namespace frontend
