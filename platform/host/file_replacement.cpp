#include "platform/host/file_replacement.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace emu {

namespace fs = std::filesystem;

namespace {

// Copies the bytes from offset from to to of in to the same place in out,
// the kernel's way where it can.
int copy_range(int in, int out, off_t from, off_t to) {
  while (from < to) {
    loff_t in_at = from, out_at = from;
    const ssize_t n = copy_file_range(in, &in_at, out, &out_at, static_cast<size_t>(to - from), 0);
    if (n > 0) {
      from += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
      return errno;
    }
    break;  // copy by hand from where it stopped
  }
  if (from >= to) return 0;
  std::vector<char> buffer(std::min<off_t>(to - from, off_t{1} << 20));
  while (from < to) {
    const ssize_t got = pread(in, buffer.data(), std::min<size_t>(buffer.size(), to - from), from);
    if (got == 0) return EIO;  // the file got shorter
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (ssize_t put = 0; put < got;) {
      const ssize_t n = pwrite(out, buffer.data() + put, static_cast<size_t>(got - put), from + put);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      put += n;
    }
    from += got;
  }
  return 0;
}

// Copies in to out, leaving holes where in has them: an image that is
// sparse stays so, and costs only its data to copy.
int copy_contents(int in, int out, off_t size) {
  for (off_t at = 0; at < size;) {
    const off_t data = lseek(in, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // only a hole is left
    if (data < 0) return copy_range(in, out, at, size);  // no holes told
    off_t hole = lseek(in, data, SEEK_HOLE);
    if (hole < 0) hole = size;
    if (int error = copy_range(in, out, data, hole)) return error;
    at = hole;
  }
  return ftruncate(out, size) == 0 ? 0 : errno;
}

}  // namespace

std::string copy_name(const fs::path& file, pid_t pid) {
  return "." + file.filename().string() + ".qz5-new-" + std::to_string(pid);
}

void remove_left_copies(const fs::path& file) {
  const std::string prefix = "." + file.filename().string() + ".qz5-new-";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(file.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    // PID, the name a copy takes just before the rename, or PID-XXXXXX,
    // the name it has from the start where the host has no unnamed files.
    std::string digits = name.substr(prefix.size());
    if (const size_t dash = digits.find('-'); dash != std::string::npos && digits.size() - dash == 7) {
      digits.resize(dash);
    }
    if (digits.empty() || digits.size() > 10 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const long long pid = std::strtoll(digits.c_str(), nullptr, 10);
    if (pid > 0 && pid <= 0x7FFFFFFF && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      fs::remove(entry.path(), error);
    }
  }
}

FileReplacement::FileReplacement(const fs::path& file) : file_(file) {
  const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw ReplacementError("cannot be read: " + host_error_text(errno));
  struct stat info {};
  fstat(in, &info);
  const fs::path dir = file.parent_path();
  // No O_CLOEXEC: the tools that write the copy reach it by /proc/self/fd.
  fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (fd_ < 0) {
    std::string name = (dir / (copy_name(file, getpid()) + "-XXXXXX")).string();
    fd_ = mkstemp(name.data());
    if (fd_ >= 0) named_ = name;
  }
  if (fd_ < 0) {
    const int error = errno;
    ::close(in);
    throw ReplacementError("cannot make a new copy beside it: " + host_error_text(error));
  }
  path_ = "/proc/self/fd/" + std::to_string(fd_);
  const int error = copy_contents(in, fd_, info.st_size);
  ::close(in);
  if (error != 0) {
    ::close(fd_);
    if (!named_.empty()) ::unlink(named_.c_str());
    throw ReplacementError("cannot write the new copy beside it: " + host_error_text(error));
  }
  if (fchown(fd_, info.st_uid, info.st_gid) != 0) {
    // Another owner cannot be kept by an ordinary user; the user's own is.
  }
  fchmod(fd_, info.st_mode & 07777);
}

FileReplacement::~FileReplacement() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !named_.empty()) ::unlink(named_.c_str());
  fd_ = -1;
}

void FileReplacement::commit(const std::function<std::string()>& last_check,
                             const std::function<void()>& after_rename) {
  if (fsync(fd_) != 0) throw ReplacementError("cannot write the new copy: " + host_error_text(errno));
  if (named_.empty()) {
    const fs::path name = file_.parent_path() / copy_name(file_, getpid());
    if (linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      throw ReplacementError("cannot name the new copy: " + host_error_text(errno));
    }
    named_ = name;
  }
  if (last_check) {
    if (const std::string refusal = last_check(); !refusal.empty()) throw ReplacementError(refusal);
  }
  if (std::rename(named_.c_str(), file_.c_str()) != 0) {
    throw ReplacementError("cannot put the new copy in its place: " + host_error_text(errno));
  }
  committed_ = true;
  if (after_rename) after_rename();
  const int dir = ::open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    ::close(dir);
  }
}

}  // namespace emu
