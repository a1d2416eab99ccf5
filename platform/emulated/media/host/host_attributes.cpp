/*
 * Keeps DOS attributes beside host files, with two maps in front of the extended attribute. A
 * value in fallback_ wins over everything else, then comes what was last read, as long as inode
 * and change time still match, and only then the host is asked. Storing drops the value read
 * before and settles which of the two places holds the new one.
 */
#include "media/host/host_attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "dos/dos_attribute_bits.h"
#include "media/host/host_entries.h"

namespace emu {

namespace {

constexpr const char* attribute_name = "user.DOSATTRIB";

}  // namespace

uint8_t HostAttributes::stored(const std::filesystem::path& host, const struct stat& info,
                               int fd) {
  if (auto it = fallback_.find(host); it != fallback_.end()) return it->second;
  Read& kept = read_[host.native()];
  if (kept.inode == info.st_ino && kept.changed.tv_sec == info.st_ctim.tv_sec &&
      kept.changed.tv_nsec == info.st_ctim.tv_nsec) {
    return kept.attributes;
  }
  // Set to 0 before reading, so that a missing or unreadable attribute is remembered too and not
  // asked for at each call.
  kept = {info.st_ino, info.st_ctim, 0};
  char text[32] = {};
  // One byte is held back because the attribute's text has no terminating zero of its own and
  // strtoul needs one.
  const ssize_t length = fd >= 0 ? fgetxattr(fd, attribute_name, text, sizeof text - 1)
                                 : lgetxattr(host.c_str(), attribute_name, text, sizeof text - 1);
  if (length > 0) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    if (end != text) kept.attributes = static_cast<uint8_t>(value & kept_attributes);
  }
  return kept.attributes;
}

uint8_t HostAttributes::shown(const std::filesystem::path& host, const struct stat& info,
                              int fd) {
  uint8_t attributes = stored(host, info, fd);
  if (S_ISDIR(info.st_mode)) return attributes & static_cast<uint8_t>(~DOS_ATTR_READ_ONLY);
  if ((info.st_mode & S_IWUSR) == 0) attributes |= DOS_ATTR_READ_ONLY;
  return attributes;
}

uint16_t HostAttributes::store(int fd, const std::filesystem::path& host, uint8_t attributes,
                               const struct stat& info) {
  const bool is_directory = S_ISDIR(info.st_mode);
  attributes &= kept_attributes;
  if (is_directory) attributes &= static_cast<uint8_t>(~DOS_ATTR_READ_ONLY);
  char text[8];
  const int length = std::snprintf(text, sizeof text, "0x%02X", attributes);
  read_.erase(host.native());
  if (fsetxattr(fd, attribute_name, text, static_cast<size_t>(length), 0) == 0) {
    // An older fallback value would otherwise keep hiding the one just stored.
    fallback_.erase(host);
  } else if (errno == ENOTSUP) {
    fallback_[host] = attributes;  // kept for this run only
  } else {
    return host::dos_error(errno);
  }
  if (is_directory) return 0;
  const bool read_only = (attributes & DOS_ATTR_READ_ONLY) != 0;
  // Read-only takes the write bits from everyone, but clearing it gives back only the owner's:
  // 0664 becomes 0444, and then 0644.
  const mode_t mode = read_only ? (info.st_mode & ~mode_t{0222}) : (info.st_mode | S_IWUSR);
  if (mode != info.st_mode) fchmod(fd, mode & 07777);
  return 0;
}

void HostAttributes::removed(const std::filesystem::path& host) {
  fallback_.erase(host);
  reread(host);
}

void HostAttributes::moved(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (auto it = fallback_.find(from); it != fallback_.end()) {
    const uint8_t attributes = it->second;
    fallback_.erase(it);
    fallback_[to] = attributes;
  }
  reread(from);
}

}  // namespace emu
