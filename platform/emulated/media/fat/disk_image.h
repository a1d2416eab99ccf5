// A diskette image as a drive's medium. Its FAT file system is read once,
// when it goes into the drive, into a medium in memory that stays
// write-protected: nothing of it is ever written to the host. An image
// whose file system disagrees with itself is damaged and refused.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/fat/disk_image_geometry.h"
#include "media/memory_medium.h"

namespace emu {

// A medium given as a file (or a diskette drive's block device) rather
// than a directory is an image.
bool is_image_medium(const std::filesystem::path& medium);

// Reads the image's files, with their DOS names, sizes, dates and
// attributes; an archival image or a drive through read_sector_diskette. Throws DiskImageError when it is damaged or no FAT diskette:
// a directory entry's size that its cluster chain does not hold, a chain
// that runs into a free, bad or shared cluster, a name DOS cannot use (a
// short name or a long one), or anything the file system checker
// (fsck.fat -n, which changes nothing) finds.
std::shared_ptr<MemoryMedium> read_image(const std::filesystem::path& image);

// Sectors of a volume that its diskette could not give, by number from the
// boot sector on, and how a message names one of them.
struct UnreadableSectors {
  std::vector<bool> sectors;
  std::function<std::string(uint32_t)> name;
};

// The same reading and checks for a FAT volume of any size (its bytes from
// the boot sector on), for hard-disk images: empty, or what is damaged. A
// file's unreadable sectors are marked on it; an unreadable directory
// sector leaves the volume damaged.
std::string read_fat_volume(std::span<const uint8_t> volume, const FloppyGeometry& geometry,
                            MemoryMedium& medium, const UnreadableSectors* unreadable = nullptr);
// What fsck.fat -n finds wrong with the volume file; empty when nothing.
std::string fat_checker_findings(const std::filesystem::path& volume);

}  // namespace emu
