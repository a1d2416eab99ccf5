// The line under the 25 rows: which diskette is in which drive, and the
// hot-key that changes it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace frontend {

struct DisketteDrive {
  char letter;
  std::vector<std::filesystem::path> media;  // in order
  std::size_t current;                       // index into media
};

// At most 80 characters. hot_key_drive names the drive F12 acts on, or 0.
std::string status_line(const std::vector<DisketteDrive>& drives, char hot_key_drive);

}  // namespace frontend
