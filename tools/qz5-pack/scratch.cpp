/*
 * Makes a temporary folder that lives as long as its ScratchFolder, and compares two files from
 * given offsets without holding them whole in memory.
 */
#include "scratch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <vector>

#include "errors.h"

namespace fs = std::filesystem;

namespace qz5pack {

ScratchFolder::ScratchFolder(const std::string& prefix, const fs::path& parent) {
  const fs::path where = parent.empty() ? fs::temp_directory_path() : parent;
  // The optional member lets the folder be built inside the try, so that a failure becomes an
  // OutputError naming the parent.
  try {
    folder_.emplace(prefix, where);
  } catch (const emu::TempFolderError& error) {
    throw OutputError(where.string(),
                      std::string("cannot make a folder there: ") + std::strerror(error.code()));
  }
  path_ = fs::canonical(folder_->path());
}

ScratchFolder::~ScratchFolder() = default;

std::optional<uint64_t> first_difference(const fs::path& a, uint64_t skip, const fs::path& b,
                                         uint64_t skip_b) {
  constexpr size_t kPiece = 1 << 16;
  std::ifstream left_file(a, std::ios::binary);
  std::ifstream right_file(b, std::ios::binary);
  left_file.seekg(static_cast<std::streamoff>(skip));
  right_file.seekg(static_cast<std::streamoff>(skip_b));
  std::vector<char> left(kPiece), right(kPiece);
  for (uint64_t offset = 0;; ) {
    left_file.read(left.data(), kPiece);
    right_file.read(right.data(), kPiece);
    const auto got_left = static_cast<size_t>(left_file.gcount());
    const auto got_right = static_cast<size_t>(right_file.gcount());
    const size_t common = std::min(got_left, got_right);
    const auto at = std::mismatch(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(common),
                                  right.begin());
    const auto same = static_cast<uint64_t>(at.first - left.begin());
    // Covers a differing byte and one file ending first: with 65546 and 65543 bytes that otherwise
    // agree, the second round has 7 in common and returns 65536 + 7.
    if (same < common || got_left != got_right) return offset + same;
    if (got_left < kPiece) {
      // A short read is normal at the end, but bad() marks a read error, which must not count as a
      // match.
      if (left_file.bad() || right_file.bad()) return offset + same;
      return std::nullopt;
    }
    offset += kPiece;
  }
}

}  // namespace qz5pack
