// Diskettes whose sectors come from an archival image file or a diskette
// drive: their FAT file system read into a write-protected medium, with
// each file's unreadable sectors marked on it.
#pragma once

#include <filesystem>
#include <memory>

#include "media/fat/archival_image.h"
#include "media/memory_medium.h"

namespace emu {

// Reads the diskette when the path is an archival image or a block device;
// nullptr for anything else (a raw image, read by read_image). Throws
// DiskImageError, naming the path, for one that cannot be read as a FAT
// diskette.
std::shared_ptr<MemoryMedium> read_sector_diskette(const std::filesystem::path& path);

// The FAT file system of the sectors. An unreadable boot sector, root
// directory or directory sector, or a FAT sector that neither copy gives,
// refuses the diskette; an unreadable sector of a file is marked on it.
std::shared_ptr<MemoryMedium> medium_of_sectors(DisketteSectors sectors,
                                                const std::filesystem::path& origin);

}  // namespace emu
