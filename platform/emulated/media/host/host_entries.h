// Host file system helpers of the emulated DOS: error numbers, containment
// of links, and the entries a DOS directory shows.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace emu::host {

// DOS's error number for a host errno.
uint16_t dos_error(int error);

// A statx(2) result as a stat, every field that both have.
struct stat stat_of(const struct statx& x);

// True when path lies in root or below it (both canonical).
bool is_inside(const std::filesystem::path& root, const std::filesystem::path& path);

struct Entry {
  enum class Kind { file, directory, escapes } kind;
  std::filesystem::path path;  // canonical for files and directories
};

// What a host name in a directory is, with links followed only as far as
// they stay inside root; nullopt when it is gone or neither file nor folder.
std::optional<Entry> classify(const std::filesystem::path& directory, const std::string& name,
                              const std::filesystem::path& root);

}  // namespace emu::host
