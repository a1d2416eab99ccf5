// A host folder held by one run: a lock on the folder itself, so nothing is
// added to the user's files. Runs that change the folder hold it alone;
// runs that only read it share it. The lock goes with the process, however
// it ends.
#pragma once

#include <filesystem>
#include <string>

namespace emu {

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the folder, shared or alone (a shared hold is made whole); empty
  // on success or when so held already, otherwise why not, to follow the
  // folder's name: "is in use by process 123 (qz5-install)", or "cannot be
  // opened: " and the host's reason.
  std::string take(const std::filesystem::path& folder, bool shared);
  // Whether the folder could be taken alone now, without keeping it.
  std::string free(const std::filesystem::path& folder);
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool alone_ = false;
};

// Who holds a lock on the file or folder, as "process 123 (name)"; "another
// program" when the host does not tell.
std::string lock_holder(const std::filesystem::path& path);

}  // namespace emu
