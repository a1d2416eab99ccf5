/*
 * Counts a diskette's space in whole clusters and root entries. The counts come either from a list
 * of file sizes laid against a geometry, or from the boot sector, FAT and root folder of an
 * existing image. Both routes fill the same structure, which the text functions then put into
 * words.
 */
#include "diskette_space.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "errors.h"
#include "media/fat/archival_image.h"
#include "media/fat/disk_image.h"

namespace fs = std::filesystem;

namespace qz5pack {

uint32_t DisketteSpace::free_clusters() const {
  // Listed files may need more than the diskette has. Capping first keeps the unsigned subtraction
  // from wrapping: 5 used of 3 gives 0 free.
  return clusters - std::min(clusters, clusters_used);
}

uint32_t DisketteSpace::free_root_entries() const {
  return root_entries - std::min(root_entries, root_entries_used);
}

DisketteSpace space_of(unsigned kb, const emu::FatGeometry& geometry,
                       const std::vector<uint64_t>& sizes) {
  DisketteSpace space;
  space.format_kb = kb;
  space.cluster_bytes = geometry.cluster_bytes();
  space.clusters = geometry.data_clusters();
  space.root_entries = geometry.root_entries;
  for (const uint64_t bytes : sizes) {
    ++space.root_entries_used;
    // Rounds up to whole clusters: with 1024-byte clusters, 1025 bytes take 2. An empty file takes
    // none, but still its root entry.
    space.clusters_used +=
        static_cast<uint32_t>((bytes + space.cluster_bytes - 1) / space.cluster_bytes);
  }
  return space;
}

DisketteSpace image_space(const fs::path& image) {
  std::vector<uint8_t> bytes;
  // An archival image is decoded to sector bytes first; any other file is taken as raw sectors.
  if (const auto format = emu::archival_format(image)) {
    try {
      bytes = emu::read_archival_image(image, *format).bytes;
    } catch (const emu::DiskImageError& error) {
      throw ToolError(error.what());
    }
  } else {
    std::ifstream in(image, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const auto geometry = emu::parse_boot_sector(bytes.data(), bytes.size());
  if (!geometry) throw ToolError(image.string() + ": no diskette boot sector");
  // Checked before the FAT and root folder are counted. Only the data area may be missing from the
  // bytes.
  if (geometry->root_offset() + uint64_t{geometry->root_entries} * 32 > bytes.size()) {
    throw ToolError(image.string() + ": shorter than its root folder");
  }
  const emu::FatSpace taken = emu::fat_space(bytes, *geometry);
  DisketteSpace space;
  // Taken from the geometry, so an image cut short in its data area still shows its full format.
  space.format_kb = static_cast<unsigned>(geometry->image_bytes() / 1024);
  space.cluster_bytes = geometry->cluster_bytes();
  space.clusters = geometry->data_clusters();
  space.root_entries = geometry->root_entries;
  space.clusters_used = taken.clusters_used;
  space.root_entries_used = taken.root_entries_used;
  return space;
}

std::string kb_text(uint64_t bytes) {
  char text[32];
  if (bytes % 1024 == 0) {
    std::snprintf(text, sizeof text, "%llu KB", static_cast<unsigned long long>(bytes / 1024));
  } else {
    // Rounded to one decimal: 1025 bytes give "1.0 KB".
    std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024);
  }
  return text;
}

std::string space_text(const DisketteSpace& space) {
  // The used figure is not capped, so an overfull set shows its whole need beside 0 KB free.
  return kb_text(space.used_bytes()) + " used, " + kb_text(space.free_bytes()) + " free, " +
         std::to_string(space.free_root_entries()) + " of " + std::to_string(space.root_entries) +
         " root entries free";
}

}  // namespace qz5pack
