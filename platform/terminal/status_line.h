// The line under the 25 rows: which diskette is in which drive, which one
// goes in when the installer next reads the drive, and the hot-key that
// changes it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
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
  // For a drive given one path that is read again when it changes: what it
  // holds now ("5 entries, read at 18:03:12", "no diskette").
  std::string holds = {};
};

// At most width characters: names that make it longer are shortened
// first (an extension all of a drive's media share goes, then the longest
// name loses characters in its middle), and only then is the line cut,
// by whole parts where it can be.
// hot_key_drive names the drive F12 acts on, or 0.
std::string status_line(const std::vector<DisketteDrive>& drives, char hot_key_drive,
                        size_t width = 80);

// The drive F12 acts on: A:, or B:, whichever first holds more than one
// medium; 0 when neither does, as F12 would put the same diskette back.
char hot_key_drive(const std::map<char, std::vector<std::filesystem::path>>& drives);

}  // namespace frontend
