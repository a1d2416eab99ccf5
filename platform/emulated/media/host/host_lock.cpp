/*
 * Holds a folder through flock on a descriptor of the folder itself, which stays open as long as
 * the hold lasts. A refused lock leads to a look through /proc/locks for the holder, so the
 * returned text can name it. Trying a folder is a sole take given back at once.
 */
#include "media/host/host_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace emu {

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::string FolderLock::take(const std::filesystem::path& folder, bool shared) {
  if (fd_ >= 0 && (shared || alone_)) return "";
  // A shared hold is converted on its own descriptor: a second open would conflict with the first,
  // even within one process.
  const int fd = fd_ >= 0 ? fd_ : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::string("cannot be opened: ") + std::strerror(errno);
  if (flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    // Kept before close, which may change errno.
    const int error = errno;
    ::close(fd);
    fd_ = -1;  // a shared hold may be gone with the failed change
    if (error != EWOULDBLOCK) return std::string("cannot be locked: ") + std::strerror(error);
    return "is in use by " + lock_holder(folder);
  }
  fd_ = fd;
  alone_ = !shared;
  return "";
}

std::string FolderLock::free(const std::filesystem::path& folder) {
  if (fd_ >= 0) return "";
  std::string why = take(folder, false);
  // Only a successful take leaves a descriptor here; a failed one has closed its own.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  alone_ = false;
  return why;
}

// The host's table of locks names each holder by its process and the
// locked file by device and inode ("1: FLOCK  ADVISORY  WRITE 123 08:02:4711 0 EOF").
std::string lock_holder(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "another program";
  char file[64];
  // Device numbers in hex, the inode in decimal: device 8:2 with inode 4711 gives "08:02:4711".
  std::snprintf(file, sizeof file, "%02x:%02x:%lu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long>(info.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    if (line.find(" -> ") != std::string::npos) continue;  // one waiting, not holding
    std::istringstream fields(line);
    std::string number, kind, advisory, access, pid_text, where;
    fields >> number >> kind >> advisory >> access >> pid_text >> where;
    if (where != file) continue;
    const long pid = std::strtol(pid_text.c_str(), nullptr, 10);
    if (pid <= 0) continue;
    std::ifstream comm("/proc/" + pid_text + "/comm");
    std::string name;
    std::getline(comm, name);
    // The name stays empty when comm cannot be read, as when the process has just ended; the
    // number then stands alone.
    return "process " + pid_text + (name.empty() ? "" : " (" + name + ")");
  }
  return "another program";
}

}  // namespace emu
