// A drive given one path for its diskettes: an image file, or a diskette
// drive's block device. The user changes the diskette by replacing the
// file or the diskette in the drive, so the path is read again when what
// it holds has changed. It is only ever read.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "media/medium.h"

namespace emu {

class DisketteSource {
 public:
  // Reads the diskette now. Throws DiskImageError when it cannot be read,
  // as a drive given a damaged image is refused at the start.
  explicit DisketteSource(std::filesystem::path path);

  // The diskette as last read: its medium.
  const std::shared_ptr<Medium>& medium() const { return medium_; }
  // True when the path's content differs from that last read; then reads it
  // again. A diskette that cannot be read leaves a drive without one (no
  // path is found), its reason told by contents().
  bool reread_if_changed();
  // What is in the drive, for the status line: "5 entries, read at 18:03:12",
  // or why nothing is.
  const std::string& contents() const { return contents_; }

 private:
  uint64_t fingerprint() const;
  void read();
  void describe();

  std::filesystem::path path_;
  uint64_t fingerprint_ = 0;
  std::shared_ptr<Medium> medium_;
  std::string contents_;
};

}  // namespace emu
