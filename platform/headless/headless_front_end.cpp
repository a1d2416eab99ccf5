#include "headless_front_end.h"

#include "key_script.h"

namespace frontend {

HeadlessFrontEnd::HeadlessFrontEnd(emu::Machine& machine, std::string_view key_script,
                                   const std::optional<std::filesystem::path>& screen_file)
    : machine_(machine), keys_(parse_key_script(key_script)) {
  if (screen_file) screen_.emplace(*screen_file);
  machine_.keyboard.set_source(&keys_);
  if (screen_) machine_.keyboard.set_wait_hook([this] { screen_->write(machine_.video); });
}

HeadlessFrontEnd::~HeadlessFrontEnd() {
  machine_.keyboard.set_source(nullptr);
  machine_.keyboard.set_wait_hook(nullptr);
}

void HeadlessFrontEnd::end() {
  if (!attached_) return;
  attached_ = false;
  machine_.keyboard.set_source(nullptr);
  machine_.keyboard.set_wait_hook(nullptr);
  if (screen_) screen_->write(machine_.video);
}

}  // namespace frontend
