// The layout of a FAT diskette, as its boot sector gives it, and whether an
// image file holds the whole of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace emu {

struct FloppyGeometry {
  uint32_t bytes_per_sector = 0;
  uint32_t sectors_per_cluster = 0;
  uint32_t reserved_sectors = 0;
  uint32_t fat_count = 0;
  uint32_t root_entries = 0;
  uint32_t total_sectors = 0;
  uint32_t sectors_per_fat = 0;

  uint64_t image_bytes() const { return uint64_t{total_sectors} * bytes_per_sector; }
  uint32_t cluster_bytes() const { return bytes_per_sector * sectors_per_cluster; }
  // Clusters in the data area: what the files share.
  uint32_t data_clusters() const;
};

// The largest diskette image taken: 2.88 MB.
inline constexpr uint64_t kLargestFloppyImage = 2880 * 1024;

// The geometry in the boot sector's parameter block (the first 36 bytes
// of the sector suffice), or nullopt when it holds none that makes sense.
std::optional<FloppyGeometry> parse_boot_sector(const uint8_t* sector, size_t size);

// Empty when the file can be a whole diskette image, otherwise why not:
// too short, too large, shorter than its boot sector says, or of no
// diskette size at all when it has no parameter block (the oldest formats).
std::string image_size_problem(const std::filesystem::path& image);

}  // namespace emu
