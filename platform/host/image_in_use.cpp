#include "platform/host/image_in_use.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>

namespace emu {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

bool is_number(const char* text) {
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

std::string process_name(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/comm");
  std::string name;
  std::getline(in, name);
  return "process " + pid + (name.empty() ? "" : " (" + name + ")");
}

// The open flags of a process's descriptor, from its fdinfo.
int open_flags(const std::string& pid, const char* fd) {
  std::ifstream in("/proc/" + pid + "/fdinfo/" + fd);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("flags:", 0) == 0) return static_cast<int>(std::strtol(line.c_str() + 6, nullptr, 8));
  }
  return 0;
}

// A lock by anyone on any byte of the file, as a lock for writing would
// meet it. Locks of our own descriptions never conflict, so a fresh one is
// opened.
std::string lock_holder(const std::filesystem::path& image) {
  const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  // A whole-file lock is met by taking one for a moment; the host lists
  // its owner.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(fd);
    return lock_holder_name(image) + " holds a lock for writing on it";
  }
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  const bool found = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  ::close(fd);
  if (!found) return "";
  const std::string kind = lock.l_type == F_WRLCK ? "a lock for writing" : "a lock";
  if (lock.l_pid > 0) return process_name(std::to_string(lock.l_pid)) + " holds " + kind + " on it";
  return "another program holds " + kind + " on it";
}

// Whether the host knows that no process has the file open for writing:
// a read lease is granted only then, and at once. Unknown (nullopt) where
// leases are not to be had (another user's file, a file system without).
std::optional<bool> no_writers(const std::filesystem::path& image) {
  const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<bool> answer;
  if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    fcntl(fd, F_SETLEASE, F_UNLCK);
    answer = true;
  } else if (errno == EAGAIN) {
    answer = false;
  }
  ::close(fd);
  return answer;
}

// Another process that has the file open, for writing only or in any way:
// its descriptors tell.
std::string other_opener(const std::filesystem::path& image, const struct stat& target,
                         bool writers_only) {
  const std::string self = std::to_string(getpid());
  const std::string name = "/" + image.filename().string();
  char text[4096];
  Dir proc(opendir("/proc"));
  if (!proc) return "";
  while (const dirent* process = readdir(proc.get())) {
    if (!is_number(process->d_name) || self == process->d_name) continue;
    const std::string pid = process->d_name;
    Dir fds(opendir(("/proc/" + pid + "/fd").c_str()));
    if (!fds) continue;  // gone, or another user's
    while (const dirent* fd = readdir(fds.get())) {
      if (!is_number(fd->d_name)) continue;
      // The link's text first, which is cheap: only a descriptor of a file
      // of the same name can be the image (seen under any mount).
      const std::string link = "/proc/" + pid + "/fd/" + fd->d_name;
      const ssize_t length = readlink(link.c_str(), text, sizeof text);
      if (length <= 0) continue;
      const std::string_view target_text(text, static_cast<size_t>(length));
      if (target_text.find(name) == std::string_view::npos) continue;
      struct stat open_file {};
      if (::stat(link.c_str(), &open_file) != 0) continue;
      if (open_file.st_dev != target.st_dev || open_file.st_ino != target.st_ino) continue;
      if (!writers_only) return process_name(pid);
      if ((open_flags(pid, fd->d_name) & O_ACCMODE) != O_RDONLY) {
        return process_name(pid) + " has it open for writing";
      }
    }
  }
  return "";
}

// The process of another's lock on the file, as the host lists it; 0
// when it names none (a lock of an open file description has no owner).
pid_t listed_lock_owner(const struct stat& target) {
  std::ifstream in("/proc/locks");
  const pid_t self = getpid();
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, id;
    long pid = 0;
    if (!(fields >> number >> kind)) continue;
    if (kind == "->") fields >> kind;  // a waiter
    if (!(fields >> mode >> access >> pid >> id)) continue;
    unsigned major = 0, minor = 0;
    unsigned long inode = 0;
    if (std::sscanf(id.c_str(), "%x:%x:%lu", &major, &minor, &inode) != 3) continue;
    if (inode != target.st_ino || makedev(major, minor) != target.st_dev) continue;
    if (pid > 0 && pid != self) return static_cast<pid_t>(pid);
  }
  return 0;
}

}  // namespace

std::string image_in_use(const std::filesystem::path& image) {
  struct stat target {};
  if (::stat(image.c_str(), &target) != 0) return "";
  if (std::string holder = lock_holder(image); !holder.empty()) return holder;
  if (no_writers(image) == true) return "";
  return other_opener(image, target, true);
}

std::string image_written_by_others(const std::filesystem::path& image, int reader) {
  struct stat target {};
  if (::stat(image.c_str(), &target) != 0) return "";
  // A read lease is granted, at once, only when no process has the file
  // open for writing.
  if (fcntl(reader, F_SETLEASE, F_RDLCK) == 0) {
    fcntl(reader, F_SETLEASE, F_UNLCK);
    return "";
  }
  return other_opener(image, target, true);
}

std::string lock_holder_name(const std::filesystem::path& image) {
  struct stat target {};
  if (::stat(image.c_str(), &target) != 0) return "another program";
  if (const pid_t owner = listed_lock_owner(target); owner > 0) {
    return process_name(std::to_string(owner));
  }
  const std::string opener = other_opener(image, target, false);
  return opener.empty() ? "another program" : opener;
}

}  // namespace emu
