// A folder of the process's own for files it needs for a while: made new,
// removed with everything in it when it goes, read-only entries included.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace emu {

// The folder could not be made; the text says why, code is the host's
// error number.
class TempFolderError : public std::runtime_error {
 public:
  TempFolderError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

class TempFolder {
 public:
  // How the folder is named: prefix-XXXXXX, or prefix-PID-XXXXXX with this
  // process's number, so that a later run can find and remove a folder
  // that a killed process left (remove_left_folders).
  enum class Naming { plain, by_owner };

  // Makes parent/prefix-XXXXXX; parent is the host's temporary directory
  // (TMPDIR) when empty. Throws TempFolderError.
  explicit TempFolder(const std::string& prefix, const std::filesystem::path& parent = {},
                      Naming naming = Naming::plain);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The host's temporary directory: TMPDIR, else /tmp.
std::filesystem::path temp_directory();

// Removes the folders named by owner with the prefix in parent (the
// temporary directory when empty) whose process has ended.
void remove_left_folders(const std::string& prefix, const std::filesystem::path& parent = {});

// Removes the tree, read-only entries and folders included; errors are
// ignored.
void remove_tree(const std::filesystem::path& path);

}  // namespace emu
