#include "media/host/host_entries.h"

#include <cerrno>

#include "platform/pc.h"

namespace emu::host {

namespace fs = std::filesystem;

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
      return DOS_ERR_ACCESS_DENIED;
  }
}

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
    target = fs::canonical(path, error);
    if (error || !is_inside(root, target)) return Entry{Entry::Kind::escapes, path};
  }
  const auto followed = fs::status(target, error);
  if (error) return std::nullopt;
  if (fs::is_directory(followed)) return Entry{Entry::Kind::directory, target};
  if (fs::is_regular_file(followed)) return Entry{Entry::Kind::file, target};
  return std::nullopt;
}

}  // namespace emu::host
