// `qz5-pack diskettes`: the distribution diskettes from a manifest, each as
// a directory and as a floppy image.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace qz5pack {

struct DiskettesOptions {
  std::filesystem::path manifest;
  std::filesystem::path out;
  std::optional<unsigned> format;  // KB; overrides the manifest's
};

struct MadeDiskette {
  unsigned number = 0;
  std::filesystem::path directory;  // OUT/diskN
  std::filesystem::path image;      // OUT/diskN.img
  size_t files = 0;
};

// Builds every diskette from 1 to the highest the manifest names, replacing
// earlier OUT/diskN and OUT/diskN.img. Nothing in OUT changes unless all of
// them can be made. Throws ToolError.
std::vector<MadeDiskette> make_diskettes(const DiskettesOptions& options);

}  // namespace qz5pack
