// A new copy of a file, made beside it, that takes the file's place whole
// or not at all. The copy has no name until commit(): where the host
// allows it, it is an unnamed file of the same directory, so a crash or a
// kill leaves nothing behind; elsewhere it is a hidden file named after the
// original, removed again on every way out but a kill.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/host/host_error.h"

namespace emu {

// Why the copy could not be made or put in place; the text says what the
// host refused ("the host disk is full").
class ReplacementError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FileReplacement {
 public:
  // Copies the file, with its permissions. Throws ReplacementError.
  explicit FileReplacement(const std::filesystem::path& file);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // The copy by a path that the programs this process starts can open
  // (they inherit its descriptor).
  const std::string& path() const { return path_; }
  // The copy, open for reading and writing.
  int fd() const { return fd_; }
  // Writes the copy to the disk and renames it over the file, then writes
  // the directory. last_check, run just before the rename, may still
  // refuse it by giving why; after_rename runs just after it, before the
  // directory is written (what it lets go of, such as the old file's last
  // descriptors, then goes to the disk with the rename at once). Throws
  // ReplacementError; the file is then unchanged.
  void commit(const std::function<std::string()>& last_check = {},
              const std::function<void()>& after_rename = {});

 private:
  std::filesystem::path file_;
  std::filesystem::path named_;  // the copy's name, when it has one
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

// Removes the named copies beside file that a process which has ended left
// between naming its copy and the rename (a kill at that moment): the file
// itself is whole, the copy is no one's.
void remove_left_copies(const std::filesystem::path& file);

}  // namespace emu
