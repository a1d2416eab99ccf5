/*
 * Gives tests a scratch folder held by an emu::TempFolder, and reads and writes whole files,
 * throwing when one cannot be opened.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qz5test {

// The prefix without its dash, which the folder's name puts back.
TempDir::TempDir()
    : folder_(std::string(kPrefix, std::char_traits<char>::length(kPrefix) - 1),
              std::filesystem::temp_directory_path()) {}

TempDir::~TempDir() = default;

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
  // Binary mode and the stream buffer iterators keep each byte as stored, line ends and whitespace
  // included.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Only the string's own characters are written, with no terminator: "first\r\n" makes a file of 7
// bytes.
void write_file(const std::filesystem::path& path, const std::string& text) {
  write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace qz5test
