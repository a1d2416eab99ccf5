// The sectors of a diskette as an archival image file or a diskette drive
// holds them: each sector's bytes in DOS's order, and which of them cannot
// be read (marked bad in the image, missing from their track, or failing on
// the drive). The source is only ever read: an image file is copied into
// memory before the library that reads its format opens it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace emu {

enum class ArchivalFormat { image_disk, tele_disk, copy_qm, cfi };

// The format's name as messages give it: "ImageDisk", "TeleDisk", ...
const char* format_name(ArchivalFormat format);

// The archival format the file's content shows, or nullopt (a raw image,
// or anything else). A CFI file has no signature: its track lengths must
// lead exactly to its end, and a raw FAT image's boot sector wins.
std::optional<ArchivalFormat> archival_format(const std::filesystem::path& file);

// The diskette's sectors, numbered as DOS numbers them: sector n is
// cylinder n / (heads * per_track), head n / per_track % heads, sector
// n % per_track + 1.
struct DisketteSectors {
  std::string source;  // "ImageDisk image", "diskette drive"
  uint32_t cylinders = 0;
  uint32_t heads = 0;
  uint32_t per_track = 0;
  uint32_t sector_bytes = 512;
  std::vector<uint8_t> bytes;    // every sector; an unreadable one reads as zeros
  std::vector<bool> unreadable;  // by sector number

  uint32_t count() const { return cylinders * heads * per_track; }
  // "sector 40 (cylinder 1, head 0, sector 5)"
  std::string sector_name(uint32_t sector) const;
  // The first unreadable sector in [first, first + count), or nullopt.
  std::optional<uint32_t> first_unreadable(uint32_t first, uint32_t count) const;
};

// Reads every sector of an archival image. Throws DiskImageError, one line
// naming the file, the format and the fault, for a file cut short, a bad
// header, data that does not decompress, or a layout of no PC diskette.
DisketteSectors read_archival_image(const std::filesystem::path& file, ArchivalFormat format);

// Reads a diskette in a drive (a block device), or a raw image file, opened
// read-only, sector by sector where a read fails, so that each failing
// sector is known. Throws DiskImageError when it cannot be opened or is of
// no diskette size.
DisketteSectors read_diskette_drive(const std::filesystem::path& device);

// Writes the sectors as an ImageDisk file, in order on each track (an
// unreadable sector keeps the format's fill). Throws DiskImageError.
void write_image_disk(const DisketteSectors& sectors, const std::filesystem::path& file);

// True when the path is a block device.
bool is_block_device(const std::filesystem::path& path);

}  // namespace emu
