// The one reader of a FAT12 or FAT16 volume, a diskette's or a hard disk's:
// its files and directories, with their DOS names, sizes, dates and
// attributes, into a medium in memory, refusing what disagrees with itself.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "media/fat/fat_geometry.h"
#include "media/memory_medium.h"

namespace emu {

// Sectors of a volume that its diskette could not give, by number from the
// boot sector on, and how a message names one of them.
struct UnreadableSectors {
  std::vector<bool> sectors;
  std::function<std::string(uint32_t)> name;
};

// Reads the volume (its bytes from the boot sector on) into the medium.
// Empty, or what is damaged: a directory entry's size that its cluster
// chain does not hold, a chain that runs into a free, bad or shared
// cluster, a name DOS cannot use (a short name or a long one), FAT copies
// that differ or one too small for the clusters, a cluster taken in the
// FAT that nothing holds, a subdirectory with a size or without its "."
// and ".." entries as they must be. These are what the write-back relies
// on, and what a file system checker finds in such volumes. A file's
// unreadable sectors are marked on it; an unreadable directory sector
// leaves the volume damaged.
std::string read_fat_volume(std::span<const uint8_t> volume, const FatGeometry& geometry,
                            MemoryMedium& medium, const UnreadableSectors* unreadable = nullptr);

}  // namespace emu
