// The DOS attributes of a host folder's entries: kept in the extended
// attribute user.DOSATTRIB as "0xNN", read-only also as the lack of the
// owner's write permission. Where the host keeps no extended attributes
// they hold for the run only. Shared by the folder and its open files, so
// a file sets and reads its own through its descriptor.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>

namespace emu {

class HostAttributes {
 public:
  // The stored attributes of the entry at host, as info tells it, or 0
  // when it has none stored; fd is its open descriptor, or -1 to read by
  // name. What was read holds while the entry's change time stays, which
  // any change of an extended attribute moves.
  uint8_t stored(const std::filesystem::path& host, const struct stat& info, int fd = -1);
  // As DOS shows them: read-only where the owner may not write a file, never
  // for a directory.
  uint8_t shown(const std::filesystem::path& host, const struct stat& info, int fd = -1);
  // Stores them through the entry's open descriptor, read-only mirrored to
  // a file's write permission bits.
  uint16_t store(int fd, const std::filesystem::path& host, uint8_t attributes,
                 const struct stat& info);
  // The entry at host was removed, or moved to another host path; or what
  // was read of it is to be read again.
  void removed(const std::filesystem::path& host);
  void moved(const std::filesystem::path& from, const std::filesystem::path& to);
  void reread(const std::filesystem::path& host) { read_.erase(host.native()); }

 private:
  struct Read {
    ino_t inode = 0;
    struct timespec changed {};
    uint8_t attributes = 0;
  };
  std::map<std::filesystem::path, uint8_t> fallback_;  // no extended attributes
  std::unordered_map<std::string, Read> read_;         // by host path
};

}  // namespace emu
