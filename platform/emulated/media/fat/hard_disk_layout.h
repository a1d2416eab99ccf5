// Where the FAT file system of a hard-disk image lies: alone in the file,
// or in the first FAT12 or FAT16 partition of a disk with a master boot
// record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

#include "media/fat/fat_geometry.h"

namespace emu {

struct HardDiskLayout {
  uint64_t offset = 0;        // of the volume's boot sector in the file
  FatGeometry geometry;    // of the volume
  bool partitioned = false;   // found through the partition table
  int partition = 0;          // its entry in the table, 1 to 4
  bool fat16 = false;

  uint64_t volume_bytes() const { return geometry.image_bytes(); }
};

// The layout, or why the file holds no FAT12 or FAT16 volume that can be
// used whole: the text says what is wrong ("not a FAT ...", "truncated: ...").
std::variant<HardDiskLayout, std::string> find_hard_disk_layout(const std::filesystem::path& image);

}  // namespace emu
