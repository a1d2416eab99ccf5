#include "media/host/host_paths.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace emu::host {

namespace fs = std::filesystem;

namespace {

std::atomic<bool> kernel_walks{true};

int open_by_kernel(int root, const char* relative, int flags, unsigned mode) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags);
  how.mode = ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  for (;;) {
    const long fd = syscall(SYS_openat2, root, relative, &how, sizeof how);
    if (fd >= 0 || errno != EAGAIN) return static_cast<int>(fd);  // EAGAIN: a rename raced
  }
}

// Each directory on the way opened by itself, never through a link; ".."
// is refused outright, as the canonical paths given here never hold one.
int open_by_components(int root, const fs::path& relative, int flags, unsigned mode) {
  int at = root;
  int fd = -1;
  auto part = relative.begin();
  if (part == relative.end()) return ::openat(root, ".", flags, mode);
  while (part != relative.end()) {
    const std::string name = part->string();
    const bool last = std::next(part) == relative.end();
    if (name == ".." || name.empty() || name == "/") {
      if (at != root) ::close(at);
      errno = EXDEV;
      return -1;
    }
    fd = last ? ::openat(at, name.c_str(), flags, mode)
              : ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int error = errno;
    struct stat info {};
    if (fd < 0 && error == ENOTDIR && fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(info.st_mode)) {
      error = ELOOP;  // a link on the way, as the kernel's walk says it
    }
    if (at != root) ::close(at);
    errno = error;
    if (fd < 0) return -1;
    at = fd;
    ++part;
  }
  return fd;
}

}  // namespace

Walk default_walk() {
  return kernel_walks ? Walk::kernel : Walk::components;
}

int open_beneath(int root, const fs::path& relative, int flags, unsigned mode, Walk walk) {
  flags |= O_NOFOLLOW | O_CLOEXEC;
  if (relative.is_absolute()) {
    errno = EXDEV;
    return -1;
  }
  if (walk == Walk::kernel) {
    const int fd = open_by_kernel(root, relative.empty() ? "." : relative.c_str(), flags, mode);
    if (fd >= 0 || errno != ENOSYS) return fd;
    kernel_walks = false;
  }
  return open_by_components(root, relative, flags, mode);
}

fs::path below(const fs::path& root, const fs::path& path) {
  // Most paths are the root's text, a separator and the rest, with no
  // empty component: that rest as it stands. Anything else goes by
  // components.
  const std::string& top = root.native();
  const std::string& text = path.native();
  if (text == top) return {};
  const size_t from = top.size() + 1;
  if (!top.empty() && top.back() != '/' && text.size() > from && text[top.size()] == '/' &&
      text.compare(0, top.size(), top) == 0 && text.find("//", top.size()) == std::string::npos &&
      text.back() != '/') {
    return fs::path(text.substr(from));
  }
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end() && p != path.end() && *r == *p; ++r, ++p) {
  }
  if (r != root.end()) return path;  // not below root: absolute, so never opened
  fs::path rest;
  for (; p != path.end(); ++p) rest /= *p;
  return rest;
}

}  // namespace emu::host
