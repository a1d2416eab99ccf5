// The screen as text in a file: every snapshot is the 80 x 25 screen as 25
// lines of UTF-8, followed by a line holding a form feed. Snapshots are
// appended, so the file tells the whole run; the last one is the screen
// at the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bios/bios_video.h"

namespace frontend {

class ScreenFile {
 public:
  // Creates or empties the file; throws std::runtime_error if it can't.
  explicit ScreenFile(const std::filesystem::path& path);
  void write(const emu::BiosVideo& video);

 private:
  std::filesystem::path path_;
  std::ofstream out_;
};

// The snapshots of a screen file, each as its 25 rows.
std::vector<std::vector<std::string>> read_screen_file(const std::filesystem::path& path);

}  // namespace frontend
