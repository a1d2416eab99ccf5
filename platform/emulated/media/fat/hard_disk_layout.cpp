/*
 * Tries the image's first sector as a FAT boot sector, and only when that gives no layout reads it
 * as a partition table. There the first entry of a FAT12 or FAT16 type decides: if it can't be
 * used, the search ends with the reason and later entries aren't tried. Either way the volume then
 * passes the same check of its cluster count and of its length against the file. A returned string
 * is the reason for refusal, and partition numbers in it count from 1.
 */
#include "media/fat/hard_disk_layout.h"

#include <array>
#include <fstream>

#include "media/fat/little_endian.h"

namespace emu {

namespace {

using Sector = std::array<uint8_t, 512>;

// Clears the stream first, since the error bits of an earlier failed read would make the seek fail
// too. A sector cut short by the end of the file counts as a failure.
bool read_sector(std::ifstream& in, uint64_t offset, Sector& sector) {
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  return static_cast<bool>(in.read(reinterpret_cast<char*>(sector.data()), sector.size()));
}

bool has_boot_signature(const Sector& sector) { return sector[510] == 0x55 && sector[511] == 0xAA; }

// The partition types of FAT12 and FAT16 volumes, hidden ones included.
bool is_fat12_or_fat16_type(uint8_t type) {
  switch (type & 0xEF) {  // 0x1x are the hidden forms of 0x0x
    case 0x01: case 0x04: case 0x06: case 0x0E:
      return true;
    default:
      return false;
  }
}

// A partition table entry's extent, in bytes.
struct Extent {
  uint64_t start = 0, end = 0;
  // The end is exclusive, so neighbours don't overlap: of 512 to 1024 and 1024 to 2048, the second
  // starts just where the first has ended.
  bool overlaps(const Extent& other) const { return start < other.end && other.start < end; }
};

Extent extent_of(const Sector& table, int entry) {
  const uint8_t* slot = table.data() + 446 + entry * 16;
  // Widened before multiplying, as a 32-bit sector number times 512 can pass 4 GiB. Start sector
  // 63 gives byte 32256.
  const uint64_t start = uint64_t{long_at(slot, 8)} * 512;
  return {start, start + uint64_t{long_at(slot, 12)} * 512};
}

// What keeps the entry's FAT volume (of volume_bytes) from being used
// whole and alone: a volume larger than its partition, or a partition
// that shares sectors with another entry's. Empty when nothing.
std::string partition_problem(const Sector& table, int entry, uint64_t volume_bytes) {
  const Extent partition = extent_of(table, entry);
  if (volume_bytes > partition.end - partition.start) {
    return "its FAT volume of " + std::to_string(volume_bytes) + " bytes is larger than the " +
           std::to_string(partition.end - partition.start) + " bytes its partition table entry gives";
  }
  // Another entry counts whatever its type, as long as that isn't 0.
  for (int other = 0; other < 4; ++other) {
    const uint8_t* slot = table.data() + 446 + other * 16;
    if (other == entry || slot[4] == 0) continue;  // the entry itself, or an empty one
    if (partition.overlaps(extent_of(table, other))) {
      return "it overlaps partition " + std::to_string(other + 1);
    }
  }
  return "";
}

// What keeps a volume from being used, or "" when nothing does.
std::string volume_problem(const FatGeometry& g, uint64_t offset, uint64_t file_size) {
  const uint32_t clusters = g.data_clusters();
  if (clusters == 0) return "not a FAT file system: its boot sector leaves no room for files";
  if (clusters > 65524) {
    return "not a FAT12 or FAT16 file system: it has " + std::to_string(clusters) +
           " clusters (FAT32 is not taken)";
  }
  // Counted from the start of the file: a volume of 1000000 bytes at offset 32256 needs a file of
  // 1032256. A longer file is accepted.
  const uint64_t end = offset + g.image_bytes();
  if (file_size < end) {
    return "truncated: " + std::to_string(file_size) + " bytes of the " + std::to_string(end) +
           " its " + (offset == 0 ? "boot sector gives" : "partition table and boot sector give");
  }
  return "";
}

}  // namespace

std::variant<HardDiskLayout, std::string> find_hard_disk_layout(const std::filesystem::path& image) {
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(image, error);
  if (error) return "cannot be read: " + error.message();
  if (size < 512) return "too short for a disk image (" + std::to_string(size) + " bytes)";
  std::ifstream in(image, std::ios::binary);
  Sector first{};
  if (!in || !read_sector(in, 0, first)) return "its first sector cannot be read";

  HardDiskLayout layout;
  // The signature alone can't tell the two apart, as boot sectors and partition tables both end in
  // it, so the FAT layout is tried first.
  if (auto geometry = parse_boot_sector(first.data(), first.size())) {
    layout.geometry = *geometry;
  } else if (has_boot_signature(first)) {
    for (int entry = 0; entry < 4 && !layout.partitioned; ++entry) {
      const uint8_t* slot = first.data() + 446 + entry * 16;
      if (!is_fat12_or_fat16_type(slot[4])) continue;
      const uint64_t offset = uint64_t{long_at(slot, 8)} * 512;
      Sector boot{};
      if (offset + 512 > size || !read_sector(in, offset, boot)) {
        return "truncated: partition " + std::to_string(entry + 1) + " starts at byte " +
               std::to_string(offset) + ", past the end of the " + std::to_string(size) +
               " bytes";
      }
      auto inner = parse_boot_sector(boot.data(), boot.size());
      if (!inner) {
        return "partition " + std::to_string(entry + 1) +
               " is marked FAT, but its boot sector gives no FAT layout";
      }
      // Compares the volume with the table only; whether the file is long enough to hold it is
      // checked after the loop.
      if (std::string problem = partition_problem(first, entry, inner->image_bytes()); !problem.empty()) {
        return "partition " + std::to_string(entry + 1) + ": " + problem;
      }
      // Sets partitioned, which ends the loop; fat16 is filled in at the end, for both kinds of
      // image.
      layout = {offset, *inner, true, entry + 1, false};
    }
    if (!layout.partitioned) {
      return "not a FAT image: no FAT boot sector, and no FAT12 or FAT16 partition in its "
             "partition table";
    }
  } else {
    return "not a FAT image: its first sector is neither a FAT boot sector nor a partition table";
  }
  if (std::string problem = volume_problem(layout.geometry, layout.offset, size); !problem.empty()) {
    return layout.partitioned ? "partition " + std::to_string(layout.partition) + ": " + problem
                              : problem;
  }
  layout.fat16 = layout.geometry.fat16();
  return layout;
}

}  // namespace emu
