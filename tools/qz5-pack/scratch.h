// Private temporary folders and whole-file reads for the tool's own checks.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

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
  std::filesystem::path path_;
};

// A host file's bytes; empty when it cannot be read.
std::vector<char> file_bytes(const std::filesystem::path& path);

}  // namespace qz5pack
