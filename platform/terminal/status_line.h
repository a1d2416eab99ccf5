// The line under the 25 rows: which diskette is in which drive, which one
// goes in when the installer next reads the drive, and the hot-key that
// changes it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace frontend {

struct DisketteDrive {
  char letter;
  std::vector<std::filesystem::path> media;  // in order
  std::size_t current;                       // index into media
  // The medium that the drive moves on to at the installer's next read of
  // it, if it does.
  std::optional<std::size_t> next_read = std::nullopt;
};

// At most 80 characters. hot_key_drive names the drive F12 acts on, or 0.
std::string status_line(const std::vector<DisketteDrive>& drives, char hot_key_drive);

}  // namespace frontend
