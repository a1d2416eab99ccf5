// A diskette's space in its format's own units: clusters and root entries,
// what a folder's files would take, what an image's FAT and root folder
// use, and the words for both.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "media/fat/fat_geometry.h"

namespace qz5pack {

struct DisketteSpace {
  unsigned format_kb = 0;
  uint32_t cluster_bytes = 0;
  uint32_t clusters = 0;  // in the data area
  uint32_t clusters_used = 0;
  uint32_t root_entries = 0;
  uint32_t root_entries_used = 0;
  uint32_t free_clusters() const;
  uint32_t free_root_entries() const;
  uint64_t free_bytes() const { return uint64_t{free_clusters()} * cluster_bytes; }
  uint64_t used_bytes() const { return uint64_t{clusters_used} * cluster_bytes; }
};

// Root entries of the given sizes on a diskette of the layout, each in
// whole clusters (a folder takes one: give it a size of 1).
DisketteSpace space_of(unsigned kb, const emu::FatGeometry& geometry,
                       const std::vector<uint64_t>& sizes);
// What an image's own FAT and root folder use. Throws ToolError for an
// image with no diskette boot sector.
DisketteSpace image_space(const std::filesystem::path& image);

// "3 KB", "1.5 KB".
std::string kb_text(uint64_t bytes);
// Space used and free in a diskette's clusters (as KB) and root entries.
std::string space_text(const DisketteSpace& space);

}  // namespace qz5pack
