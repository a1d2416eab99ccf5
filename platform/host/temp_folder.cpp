/*
 * Makes uniquely named temporary folders with mkdtemp and deletes them, contents included, when
 * their TempFolder goes. A killed process leaves its folder behind; where the name carries the
 * process number, remove_left_folders reads it back with owner_of, asks the host whether that
 * process still exists and hands the orphan to remove_tree.
 */
#include "platform/host/temp_folder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host/host_error.h"

namespace emu {

namespace fs = std::filesystem;

namespace {

// The process number in a name made by owner: prefix-PID-XXXXXX; 0 when
// the name is not one.
pid_t owner_of(const std::string& name, const std::string& prefix) {
  const std::string head = prefix + "-";
  if (name.rfind(head, 0) != 0) return 0;
  const size_t dash = name.find('-', head.size());
  // The second dash and six random characters make 7: in "tmp-1234-aB3xYz" the dash is at 8 and
  // the size is 15.
  if (dash == std::string::npos || name.size() - dash != 7) return 0;
  const std::string digits = name.substr(head.size(), dash - head.size());
  if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  const long long pid = std::strtoll(digits.c_str(), nullptr, 10);
  return pid <= 0x7FFFFFFF ? static_cast<pid_t>(pid) : 0;  // never a group's number
}

}  // namespace

fs::path temp_directory() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? fs::path(tmp) : fs::path("/tmp");
}

TempFolder::TempFolder(const std::string& prefix, const fs::path& parent, Naming naming) {
  const fs::path where = parent.empty() ? temp_directory() : parent;
  const std::string owner = naming == Naming::by_owner ? "-" + std::to_string(getpid()) : "";
  std::string pattern = (where / (prefix + owner + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    // Saved first, since building the message may change errno.
    const int error = errno;
    throw TempFolderError("cannot make a folder in " + where.string() + ": " + host_error_text(error),
                          error);
  }
  path_ = pattern;
}

TempFolder::~TempFolder() { remove_tree(path_); }

void remove_tree(const fs::path& path) {
  std::error_code ignored;
  // Read-only files and folders must not keep the tree alive.
  for (auto it = fs::recursive_directory_iterator(path, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Runs before the iterator steps into the folder, which it could not list without these
    // rights. Links are passed over because the change would reach their target.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow,
                  ignored);
  fs::remove_all(path, ignored);
}

void remove_left_folders(const std::string& prefix, const fs::path& parent) {
  const fs::path where = parent.empty() ? temp_directory() : parent;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(where, error)) {
    const pid_t owner = owner_of(entry.path().filename().string(), prefix);
    if (owner <= 0 || !entry.is_directory(error) || entry.is_symlink(error)) continue;
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0 || info.st_uid != geteuid()) continue;
    // Signal 0 only tests for the process. EPERM means that it exists under another user, so just
    // ESRCH counts as ended.
    if (kill(owner, 0) != 0 && errno == ESRCH) remove_tree(entry.path());
  }
}

}  // namespace emu
