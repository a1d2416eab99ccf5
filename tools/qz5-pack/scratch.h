// Private temporary folders and whole-file reads for the tool's own checks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/temp_folder.h"

namespace qz5pack {

// A new folder, prefix-XXXXXX, in parent (by default the temporary
// directory), removed with all in it.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix, const std::filesystem::path& parent = {});
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::optional<emu::TempFolder> folder_;
  std::filesystem::path path_;
};

// Where two host files first differ, read a piece at a time: a from its
// byte skip on, b from its byte skip_b on. Nothing when they are the same to the
// end of both; the shorter's length where one ends first; where one
// cannot be read, the offset of the failed read.
std::optional<uint64_t> first_difference(const std::filesystem::path& a, uint64_t skip,
                                         const std::filesystem::path& b, uint64_t skip_b = 0);

}  // namespace qz5pack
