/*
 * Turns a boot sector's parameter block into a FatGeometry and works out from it how large the
 * data area is and what is taken in it. parse_boot_sector is the gate: the divisions and offsets
 * elsewhere rely on the nonzero sector, cluster and FAT sizes it insists on. fat_space then walks
 * the first FAT and the root directory, and diskette_size_problem holds a file's length against
 * the layout its own boot sector claims.
 */
#include "media/fat/fat_geometry.h"


#include "media/fat/little_endian.h"

namespace emu {

namespace {

bool power_of_two(uint32_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

// The sizes of the formats that have no parameter block: single and double
// sided, 8 and 9 sectors a track.
bool is_early_floppy_size(uint64_t size) {
  for (uint64_t kb : {160, 180, 320, 360}) {
    if (size == kb * 1024) return true;
  }
  return false;
}

}  // namespace

uint32_t FatGeometry::data_clusters() const {
  // The root directory takes whole sectors, so its size is rounded up. With 2880 sectors of 512
  // bytes, 1 reserved, 2 FATs of 9 and 224 root entries, 1 + 18 + 14 = 33 are used, which leaves
  // 2847 clusters of one sector.
  const uint32_t root_sectors = (root_entries * 32 + bytes_per_sector - 1) / bytes_per_sector;
  const uint32_t used = reserved_sectors + fat_count * sectors_per_fat + root_sectors;
  return total_sectors > used ? (total_sectors - used) / sectors_per_cluster : 0;
}

uint32_t fat_entry(std::span<const uint8_t> volume, const FatGeometry& g, uint32_t cluster) {
  return fat_entry_at(volume.data() + g.fat_offset(), g.fat16(), cluster);
}

FatSpace fat_space(std::span<const uint8_t> volume, const FatGeometry& g) {
  FatSpace space;
  const uint32_t clusters = g.data_clusters();
  const bool fat16 = g.fat16();
  const uint64_t fat_bytes = uint64_t{g.sectors_per_fat} * g.bytes_per_sector;
  const uint8_t* fat = volume.data() + g.fat_offset();
  for (uint32_t cluster = 2; cluster < clusters + 2; ++cluster) {
    // The second of the two bytes that fat_entry_at reads: for cluster 3 in FAT12 it is 4 + 1 = 5.
    const uint64_t last_byte = (fat16 ? cluster * 2 : cluster * 3 / 2) + 1;
    if (last_byte >= fat_bytes) break;
    // Every nonzero entry counts as used, a bad cluster's mark included.
    ++(fat_entry_at(fat, fat16, cluster) == 0 ? space.clusters_free : space.clusters_used);
  }
  const uint64_t root = g.root_offset();
  for (uint32_t slot = 0; slot < g.root_entries; ++slot) {
    const uint8_t first = volume[root + slot * 32];
    if (first == 0x00) break;  // the end of the directory
    if (first != 0xE5) ++space.root_entries_used;
  }
  return space;
}

std::optional<FatGeometry> parse_boot_sector(const uint8_t* sector, size_t size) {
  // The 32-bit sector count below ends at byte 35, so fewer than 36 bytes cannot be parsed.
  if (size < 36) return std::nullopt;
  FatGeometry g;
  g.bytes_per_sector = word_at(sector, 11);
  g.sectors_per_cluster = sector[13];
  g.reserved_sectors = word_at(sector, 14);
  g.fat_count = sector[16];
  g.root_entries = word_at(sector, 17);
  g.total_sectors = word_at(sector, 19);
  if (g.total_sectors == 0) g.total_sectors = long_at(sector, 32);
  g.sectors_per_fat = word_at(sector, 22);
  const bool sane = power_of_two(g.bytes_per_sector) && g.bytes_per_sector >= 128 &&
                    g.bytes_per_sector <= 4096 && power_of_two(g.sectors_per_cluster) &&
                    g.reserved_sectors >= 1 && g.fat_count >= 1 && g.fat_count <= 2 &&
                    g.root_entries > 0 && g.total_sectors > 0 && g.sectors_per_fat > 0 &&
                    sector[21] >= 0xF0;  // the media descriptor
  if (!sane) return std::nullopt;
  return g;
}

std::string diskette_size_problem(std::span<const uint8_t> image) {
  const uint64_t size = image.size();
  if (size < 512) return "too short for a diskette image (" + std::to_string(size) + " bytes)";
  if (size > kLargestFloppyImage) {
    return "too large for a diskette image (" + std::to_string(size) + " bytes)";
  }
  const auto geometry = parse_boot_sector(image.data(), 512);
  if (!geometry) {
    if (is_early_floppy_size(size)) return "";
    return "not a FAT diskette image: its boot sector gives no diskette layout";
  }
  // Tested before the file's length, so that a layout too big for a diskette is reported as that
  // and not as a truncated file. A file longer than its layout passes.
  if (geometry->image_bytes() > kLargestFloppyImage) {
    return "not a diskette image: its boot sector gives " +
           std::to_string(geometry->image_bytes()) + " bytes";
  }
  if (size < geometry->image_bytes()) {
    return "truncated: " + std::to_string(size) + " bytes of the " +
           std::to_string(geometry->image_bytes()) + " its boot sector gives";
  }
  return "";
}

}  // namespace emu
