#include "status_line.h"

#include <algorithm>

namespace frontend {

namespace {

// The names the line shows for one drive: its media's file names.
struct DriveNames {
  const DisketteDrive* drive;
  std::vector<std::string> names;  // per medium
};

std::string compose(const std::vector<DriveNames>& drives, char hot_key_drive) {
  std::string line;
  for (const DriveNames& shown : drives) {
    const DisketteDrive& drive = *shown.drive;
    if (!line.empty()) line += "   ";
    if (!drive.holds.empty()) {
      line += std::string(1, drive.letter) + ": " + shown.names[drive.current] + " holds " +
              drive.holds;
      continue;
    }
    line += std::string(1, drive.letter) + ": diskette " + std::to_string(drive.current + 1) +
            " of " + std::to_string(drive.media.size()) + " (" + shown.names[drive.current] + ")";
    if (drive.next_read) line += ", " + shown.names[*drive.next_read] + " at the next read";
  }
  if (line.empty()) line = "no diskette drive";
  if (hot_key_drive != 0) line += std::string("   F12: next diskette in ") + hot_key_drive + ":";
  return line;
}

// The names without the extension that all of a drive's media share
// (disk1.img, disk2.img: disk1, disk2); a drive whose names differ in it
// keeps them.
void drop_common_extension(DriveNames& shown) {
  const std::string extension = std::filesystem::path(shown.names.front()).extension().string();
  if (extension.empty()) return;
  for (const std::string& name : shown.names) {
    if (std::filesystem::path(name).extension().string() != extension ||
        name.size() == extension.size()) {
      return;
    }
  }
  for (std::string& name : shown.names) name.resize(name.size() - extension.size());
}

// Shortens the longest name shown by one character, keeping its start and
// its end around a "~"; false when every name is as short as it may get.
bool shorten_longest_name(std::vector<DriveNames>& drives) {
  constexpr size_t kShortest = 4;
  std::string* longest = nullptr;
  for (DriveNames& shown : drives) {
    for (std::string& name : shown.names) {
      if (longest == nullptr || name.size() > longest->size()) longest = &name;
    }
  }
  if (longest == nullptr || longest->size() <= kShortest) return false;
  const std::string& name = *longest;
  const size_t kept = name.size() - 2;  // one character out, one "~" in
  const size_t marked = name.find('~');
  if (marked == std::string::npos) {
    const size_t head = kept / 2;
    *longest = name.substr(0, head) + "~" + name.substr(name.size() - (kept - head));
  } else {
    // Already shortened: one more character goes, from the longer side.
    const size_t head = marked;
    const size_t tail = name.size() - marked - 1;
    *longest = head > tail ? name.substr(0, head - 1) + name.substr(marked)
                           : name.substr(0, marked + 1) + name.substr(marked + 2);
  }
  return true;
}

}  // namespace

std::string status_line(const std::vector<DisketteDrive>& drives, char hot_key_drive,
                        size_t width) {
  std::vector<DriveNames> shown;
  for (const DisketteDrive& drive : drives) {
    DriveNames names{&drive, {}};
    for (const std::filesystem::path& medium : drive.media) {
      names.names.push_back(medium.filename().string());
    }
    shown.push_back(std::move(names));
  }
  std::string line = compose(shown, hot_key_drive);
  if (line.size() <= width) return line;
  for (DriveNames& names : shown) drop_common_extension(names);
  line = compose(shown, hot_key_drive);
  while (line.size() > width && shorten_longest_name(shown)) line = compose(shown, hot_key_drive);
  if (line.size() > width) {
    // Whole parts go from the end; a part longer than the width is cut.
    const size_t part_end = line.rfind("   ", width);
    line.resize(part_end != std::string::npos && part_end > 0 ? part_end : width);
  }
  return line;
}

char hot_key_drive(const std::map<char, std::vector<std::filesystem::path>>& drives) {
  for (char letter : {'A', 'B'}) {
    const auto drive = drives.find(letter);
    if (drive != drives.end() && drive->second.size() > 1) return letter;
  }
  return 0;
}

}  // namespace frontend
