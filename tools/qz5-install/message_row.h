// The installer's message row as it last read: the last thing the user saw
// before the chaining cleared the screen, for qz5-install's closing message.
#pragma once

#include <set>
#include <string>

#include "bios/bios_video.h"

namespace launcher {

// Watches every write to the message row through the screen's put_chars
// slot for as long as it lives; one at a time.
class MessageRowWatch {
 public:
  explicit MessageRowWatch(const emu::BiosVideo& video);
  ~MessageRowWatch();
  MessageRowWatch(const MessageRowWatch&) = delete;
  MessageRowWatch& operator=(const MessageRowWatch&) = delete;

  // The row's text without its surrounding blanks, as it stood after the
  // last write that left text on it; empty when none did.
  const std::string& last() const { return last_; }
  // The files the installer went on to copy or unpack and did not then
  // name as not installed.
  size_t files_installed() const { return installed_.size(); }
  // Files started so far, and whether the last one started was packed; the
  // name of the one being installed, empty once another message shows.
  uint64_t files_started() const { return started_; }
  bool last_started_packed() const { return packed_; }
  const std::string& installing() const { return installing_; }

  // Reads the row again; the slot routine calls it after each write there.
  void note();

 private:
  void count(const std::string& text);

  const emu::BiosVideo& video_;
  std::string last_;
  std::set<std::string> installed_;  // by the name they are installed under
  std::string installing_;           // the name of the file being installed, if any
  uint64_t started_ = 0;
  bool packed_ = false;
};

}  // namespace launcher
