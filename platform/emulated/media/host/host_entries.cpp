/*
 * Turns host answers into what the DOS side uses: a statx result into a stat, an errno into a DOS
 * error number, a name into a file, a directory or a link that leaves the root. The functions
 * share no state. classify relies on is_inside to judge links, and reports file system errors
 * through its result, not by throwing.
 */
#include "media/host/host_entries.h"

#include <sys/sysmacros.h>

#include <cerrno>

#include "platform/pc.h"

namespace emu::host {

namespace fs = std::filesystem;

struct stat stat_of(const struct statx& x) {
  struct stat info {};
  info.st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
  info.st_ino = x.stx_ino;
  info.st_mode = x.stx_mode;
  info.st_nlink = x.stx_nlink;
  info.st_uid = x.stx_uid;
  info.st_gid = x.stx_gid;
  info.st_rdev = makedev(x.stx_rdev_major, x.stx_rdev_minor);
  info.st_size = static_cast<off_t>(x.stx_size);
  info.st_blksize = static_cast<blksize_t>(x.stx_blksize);
  info.st_blocks = static_cast<blkcnt_t>(x.stx_blocks);
  info.st_atim = {x.stx_atime.tv_sec, x.stx_atime.tv_nsec};
  info.st_mtim = {x.stx_mtime.tv_sec, x.stx_mtime.tv_nsec};
  info.st_ctim = {x.stx_ctime.tv_sec, x.stx_ctime.tv_nsec};
  return info;
}

uint16_t dos_error(int error) {
  switch (error) {
    case ENOENT:
      return DOS_ERR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DOS_ERR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return DOS_ERR_TOO_MANY_OPEN;
    case EROFS:
      return DOS_ERR_WRITE_PROTECT;
    case EBADF:
      return DOS_ERR_BAD_HANDLE;
    case EIO:
      return 31;  // general failure
    default:
      // EACCES and EPERM land here, and so would 0, so call this only after a failure.
      return DOS_ERR_ACCESS_DENIED;
  }
}

// Compares whole components, so /a/b does not hold /a/bc, which a plain string prefix would let
// in.
bool is_inside(const fs::path& root, const fs::path& path) {
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (p == path.end() || *r != *p) return false;
  }
  return true;
}

std::optional<Entry> classify(const fs::path& directory, const std::string& name,
                              const fs::path& root) {
  std::error_code error;
  const fs::path path = directory / name;
  const auto status = fs::symlink_status(path, error);
  if (error) return std::nullopt;
  fs::path target = path;
  if (fs::is_symlink(status)) {
    // A dangling or looping link makes canonical fail and counts as escaping; the entry then
    // carries the link's own path.
    target = fs::canonical(path, error);
    if (error || !is_inside(root, target)) return Entry{Entry::Kind::escapes, path};
  }
  const auto followed = fs::status(target, error);
  if (error) return std::nullopt;
  if (fs::is_directory(followed)) return Entry{Entry::Kind::directory, target};
  if (fs::is_regular_file(followed)) return Entry{Entry::Kind::file, target};
  // FIFOs, sockets and devices end here.
  return std::nullopt;
}

}  // namespace emu::host
