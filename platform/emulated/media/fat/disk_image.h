// A diskette image as a drive's medium. Its FAT file system is read once,
// when it goes into the drive, into a medium in memory that stays
// write-protected: nothing of it is ever written to the host. An image
// whose file system disagrees with itself is damaged and refused.
#pragma once

#include <filesystem>
#include <memory>
#include <span>

#include "media/fat/fat_geometry.h"
#include "media/memory_medium.h"

namespace emu {

// A medium given as a file (or a diskette drive's block device) rather
// than a directory is an image.
bool is_image_medium(const std::filesystem::path& medium);

// Reads the image's files, with their DOS names, sizes, dates and
// attributes; an archival image or a drive through read_sector_diskette.
// Throws DiskImageError when it is damaged or no FAT diskette:
// a directory entry's size that its cluster chain does not hold, a chain
// that runs into a free, bad or shared cluster, a name DOS cannot use (a
// short name or a long one), and the rest of the reader's checks
// (fat_volume.h).
std::shared_ptr<MemoryMedium> read_image(const std::filesystem::path& image);

// The same reading and checks of an image's bytes, for callers that have the bytes (origin names the image in
// refusals and is the medium's origin).
std::shared_ptr<MemoryMedium> read_image_bytes(std::span<const uint8_t> bytes,
                                               const std::filesystem::path& origin);

}  // namespace emu
