/*
 * Makes a medium from a diskette held as separate sectors, some of them perhaps unreadable.
 * read_sector_diskette picks the source, and medium_of_sectors checks the boot sector and the
 * size, mends the first FAT and then reads the volume. The mending has to come before the reading,
 * and it works on the function's own copy of the sectors.
 */
#include "media/fat/diskette_reader.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "media/fat/disk_image.h"
#include "media/fat/fat_geometry.h"
#include "media/fat/fat_volume.h"

namespace emu {

namespace fs = std::filesystem;

namespace {

// A FAT sector that the first copy lacks is taken from the second; the
// reader reads the first copy only.
std::string mend_fat(DisketteSectors& sectors, const FatGeometry& g) {
  const uint32_t first = g.reserved_sectors;
  for (uint32_t i = 0; i < g.sectors_per_fat; ++i) {
    if (!sectors.unreadable[first + i]) continue;
    bool mended = false;
    for (uint32_t copy = 1; copy < g.fat_count && !mended; ++copy) {
      // With 1 reserved sector and 2 sectors per FAT, a lost sector 2 (i = 1) is sought at 1 + 1 *
      // 2 + 1 = 4.
      const uint32_t other = first + copy * g.sectors_per_fat + i;
      if (other >= sectors.count() || sectors.unreadable[other]) continue;
      std::memcpy(sectors.bytes.data() + size_t{first + i} * g.bytes_per_sector,
                  sectors.bytes.data() + size_t{other} * g.bytes_per_sector, g.bytes_per_sector);
      mended = true;
    }
    if (!mended) return "the FAT's " + sectors.sector_name(first + i) + " cannot be read in any copy";
  }
  return "";
}

}  // namespace

std::shared_ptr<MemoryMedium> medium_of_sectors(DisketteSectors sectors, const fs::path& origin) {
  const std::string name = origin.string() + ": ";
  if (sectors.count() == 0) throw DiskImageError(name + "holds no sectors");
  // Checked before parsing, as an unreadable sector holds zeros and would be refused as having no
  // layout.
  if (sectors.unreadable[0]) {
    throw DiskImageError(name + "its boot sector, " + sectors.sector_name(0) + ", cannot be read");
  }
  const auto geometry = parse_boot_sector(sectors.bytes.data(), sectors.bytes.size());
  // The sector sizes must match, because mend_fat turns sector numbers into byte offsets with the
  // geometry's size.
  if (!geometry || geometry->bytes_per_sector != sectors.sector_bytes) {
    throw DiskImageError(name + "not a FAT diskette: its boot sector gives no diskette layout");
  }
  // A volume smaller than the diskette passes; only a larger one is refused.
  if (geometry->total_sectors > sectors.count()) {
    throw DiskImageError(name + "its boot sector gives " + std::to_string(geometry->total_sectors) +
                         " sectors, the diskette has " + std::to_string(sectors.count()));
  }
  if (const std::string problem = mend_fat(sectors, *geometry); !problem.empty()) {
    throw DiskImageError(name + problem);
  }
  auto medium = std::make_shared<MemoryMedium>(origin, true);
  // The lambda refers to the local sectors, so it must not be used after this function returns.
  const UnreadableSectors unreadable{
      sectors.unreadable, [&sectors](uint32_t n) { return sectors.sector_name(n); }};
  if (const std::string damage =
          read_fat_volume(sectors.bytes, *geometry, *medium, &unreadable);
      !damage.empty()) {
    throw DiskImageError(name + "damaged: " + damage);
  }
  return medium;
}

std::shared_ptr<MemoryMedium> read_sector_diskette(const fs::path& path) {
  if (is_block_device(path)) return medium_of_sectors(read_diskette_drive(path), path);
  const auto format = archival_format(path);
  // Null is no failure here: it tells read_image to go on with the path as a raw image.
  if (!format) return nullptr;
  return medium_of_sectors(read_archival_image(path, *format), fs::absolute(path));
}

}  // namespace emu
