// File attributes (43h): kept in the extended attribute user.DOSATTRIB as
// "0xNN", with read-only mirrored to the host's write permission bits.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "dos/dos_files.h"
#include "media/host_entries.h"
#include "machine.h"
#include "platform/pc.h"

namespace emu {

namespace {

constexpr const char* attribute_name = "user.DOSATTRIB";
constexpr uint16_t settable =
    DOS_ATTR_READ_ONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE;

// The stored attributes, or -1 when the file has none stored.
int stored_attributes(const std::filesystem::path& host) {
  char text[32] = {};
  const ssize_t length = getxattr(host.c_str(), attribute_name, text, sizeof text - 1);
  if (length <= 0) return -1;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 16);
  if (end == text) return -1;
  return static_cast<int>(value & settable);
}

bool host_write_protected(const std::filesystem::path& host) {
  struct stat info {};
  return stat(host.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

void mirror_read_only(const std::filesystem::path& host, bool read_only) {
  struct stat info {};
  if (stat(host.c_str(), &info) != 0) return;
  const mode_t mode = read_only ? (info.st_mode & ~mode_t{0222}) : (info.st_mode | S_IWUSR);
  if (mode != info.st_mode) chmod(host.c_str(), mode & 07777);
}

}  // namespace

uint16_t DosFiles::attributes_of(const std::filesystem::path& host, bool is_directory) const {
  int attributes = stored_attributes(host);
  if (attributes < 0) {
    auto it = attribute_fallback_.find(host);
    attributes = it == attribute_fallback_.end() ? 0 : it->second;
  }
  if (is_directory)
    return static_cast<uint16_t>((attributes & ~DOS_ATTR_READ_ONLY) | DOS_ATTR_DIRECTORY);
  if (host_write_protected(host)) attributes |= DOS_ATTR_READ_ONLY;
  return static_cast<uint16_t>(attributes);
}

uint16_t DosFiles::store_attributes(const std::filesystem::path& host, uint16_t attributes,
                                    bool is_directory) {
  attributes &= settable;
  if (is_directory) attributes &= ~DOS_ATTR_READ_ONLY;
  char text[8];
  const int length = std::snprintf(text, sizeof text, "0x%02X", attributes);
  if (setxattr(host.c_str(), attribute_name, text, static_cast<size_t>(length), 0) == 0) {
    attribute_fallback_.erase(host);
  } else if (errno == ENOTSUP) {
    attribute_fallback_[host] = static_cast<uint8_t>(attributes);  // kept for this run only
  } else {
    return host::dos_error(errno);
  }
  if (!is_directory) mirror_read_only(host, (attributes & DOS_ATTR_READ_ONLY) != 0);
  return 0;
}

uint16_t DosFiles::get_attributes(const char* name, uint16_t* attributes) {
  if (uint16_t fault = machine_.faults.take(Service::get_attributes)) return fault;
  ResolvedPath path;
  if (uint16_t error = resolve(name, PathUse::file, &path)) return error;
  if (path.name.empty() && path.parts.empty()) return DOS_ERR_FILE_NOT_FOUND;  // the root
  if (!path.exists) return DOS_ERR_FILE_NOT_FOUND;
  *attributes = attributes_of(path.host, path.is_directory);
  return 0;
}

uint16_t DosFiles::set_attributes(const char* name, uint16_t attributes) {
  if (uint16_t fault = machine_.faults.take(Service::set_attributes)) return fault;
  ResolvedPath path;
  if (uint16_t error = resolve(name, PathUse::file, &path)) return error;
  if (path.name.empty() && path.parts.empty()) return DOS_ERR_FILE_NOT_FOUND;
  if (!path.exists) return DOS_ERR_FILE_NOT_FOUND;
  if ((attributes & DOS_ATTR_VOLUME) != 0) return DOS_ERR_ACCESS_DENIED;
  if ((attributes & DOS_ATTR_DIRECTORY) != 0 && !path.is_directory) return DOS_ERR_ACCESS_DENIED;
  if (write_protected(path.drive)) return DOS_ERR_WRITE_PROTECT;
  return store_attributes(path.host, attributes, path.is_directory);
}

}  // namespace emu
