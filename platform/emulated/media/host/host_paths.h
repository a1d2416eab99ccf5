// Opening entries of a host folder by paths relative to its root, without
// ever leaving it: no link is followed on the way, and no ".." leads above
// the root, whatever another program does to the tree meanwhile. Links that
// stay inside the folder are followed by their canonical targets (see
// host_entries.h), which hold no links, so they open here too.
#pragma once

#include <filesystem>

namespace emu::host {

// How paths are walked: by the kernel in one call where it can, or one
// component at a time where it lacks that call (and for tests of that way).
enum class Walk { kernel, components };

// The walk this host gives: kernel unless the kernel said it has no such call.
Walk default_walk();

// openat(2) of the relative path beneath the directory root (an O_PATH or
// readable directory descriptor), with O_NOFOLLOW and O_CLOEXEC added. An
// empty path opens root itself again. Returns the descriptor, or -1 with
// errno set (ELOOP or EXDEV where a link or a way out was met).
int open_beneath(int root, const std::filesystem::path& relative, int flags, unsigned mode = 0,
                 Walk walk = default_walk());

// The part of path below root (both absolute and canonical); empty for root.
std::filesystem::path below(const std::filesystem::path& root, const std::filesystem::path& path);

}  // namespace emu::host
