#include "status_line.h"

namespace frontend {

std::string status_line(const std::vector<DisketteDrive>& drives, char hot_key_drive) {
  std::string line;
  for (const DisketteDrive& drive : drives) {
    if (!line.empty()) line += "   ";
    line += std::string(1, drive.letter) + ": diskette " + std::to_string(drive.current + 1) +
            " of " + std::to_string(drive.media.size()) + " (" +
            drive.media[drive.current].filename().string() + ")";
    if (drive.next_read) {
      line += ", " + drive.media[*drive.next_read].filename().string() + " at the next read";
    }
  }
  if (line.empty()) line = "no diskette drive";
  if (hot_key_drive != 0) {
    line += std::string("   F12: next diskette in ") + hot_key_drive + ":";
  }
  if (line.size() > 80) line.resize(80);
  return line;
}

}  // namespace frontend
