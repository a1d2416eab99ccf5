// The layout of a FAT12 or FAT16 volume, a diskette's or a hard disk's, as
// its boot sector gives it; what its first FAT says is taken and free; and
// whether a diskette image file holds the whole of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace emu {

struct FatGeometry {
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
  // The count of clusters alone tells FAT16 from FAT12.
  bool fat16() const { return data_clusters() >= 4085; }
  // Where the first FAT and the root directory begin, in bytes.
  uint64_t fat_offset() const { return uint64_t{reserved_sectors} * bytes_per_sector; }
  uint64_t root_offset() const {
    return fat_offset() + uint64_t{fat_count} * sectors_per_fat * bytes_per_sector;
  }
};

// A cluster's entry in the first FAT of a volume of this geometry: 16 bits
// each in FAT16, 12 bits packed in pairs in FAT12.
uint32_t fat_entry(std::span<const uint8_t> volume, const FatGeometry& g, uint32_t cluster);
// The same from the FAT's first byte, for loops over every cluster that
// know the FAT's kind once (fat16() divides).
inline uint32_t fat_entry_at(const uint8_t* fat, bool fat16, uint32_t cluster) {
  if (fat16) return fat[cluster * 2] | fat[cluster * 2 + 1] << 8;
  const uint8_t* at = fat + cluster * 3 / 2;
  const uint32_t pair = at[0] | at[1] << 8;
  return (cluster & 1) != 0 ? pair >> 4 : pair & 0x0FFF;
}

// What a volume's first FAT and root directory say is taken and free. The
// volume must reach past the root directory; entries that the FAT's own
// sectors cannot hold count as neither.
struct FatSpace {
  uint32_t clusters_used = 0;
  uint32_t clusters_free = 0;
  uint32_t root_entries_used = 0;
};
FatSpace fat_space(std::span<const uint8_t> volume, const FatGeometry& g);

// The largest diskette image taken: 2.88 MB.
inline constexpr uint64_t kLargestFloppyImage = 2880 * 1024;

// The geometry in the boot sector's parameter block (the first 36 bytes
// of the sector suffice), or nullopt when it holds none that makes sense.
std::optional<FatGeometry> parse_boot_sector(const uint8_t* sector, size_t size);

// Empty when the bytes can be a whole diskette image, otherwise why not:
// too short, too large, shorter than its boot sector says, or of no
// diskette size at all when it has no parameter block (the oldest formats).
std::string diskette_size_problem(std::span<const uint8_t> image);

}  // namespace emu
