/*
 * Writes screens as rows closed by a form feed line, and splits such a file back into screens.
 */
#include "screen_file.h"

#include <sstream>
#include <stdexcept>

namespace frontend {

ScreenFile::ScreenFile(const std::filesystem::path& path)
    : path_(path), out_(path, std::ios::binary | std::ios::trunc) {
  if (!out_) throw std::runtime_error("cannot write the screen file " + path.string());
}

void ScreenFile::write(const emu::BiosVideo& video) {
  for (const std::string& row : video.screen_text()) out_ << row << '\n';
  out_ << "\f\n";
  // Flushing before the check makes a failed write show here and lets each finished snapshot reach
  // the file.
  out_.flush();
  if (!out_) throw std::runtime_error("writing the screen file " + path_.string() + " failed");
}

std::vector<std::vector<std::string>> read_screen_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::vector<std::string>> screens(1);
  for (std::string line; std::getline(in, line);) {
    if (line == "\f") {
      screens.emplace_back();
    } else {
      screens.back().push_back(line);
    }
  }
  // The closing form feed always opens one more entry; an empty file yields no screens.
  screens.pop_back();  // what follows the last form feed
  return screens;
}

}  // namespace frontend
