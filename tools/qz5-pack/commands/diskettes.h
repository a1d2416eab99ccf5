// `qz5-pack diskettes`: the distribution diskettes from a manifest, each as
// a directory and as a floppy image.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "diskette_view.h"

namespace qz5pack {

struct DiskettesOptions {
  std::filesystem::path manifest;
  std::filesystem::path out;
  std::optional<unsigned> format;  // KB; overrides the manifest's
  std::optional<std::string> image_format;  // "imd": an ImageDisk copy of each image too
};

struct MadeDiskette {
  unsigned number = 0;
  std::filesystem::path directory;  // OUT/diskN
  std::filesystem::path image;      // OUT/diskN.img
  std::filesystem::path archival;   // OUT/diskN.imd, when asked for
  size_t files = 0;
  DisketteSpace space;  // on the image
};

struct DisketteSet {
  std::vector<MadeDiskette> diskettes;
  // What may be meant but installs oddly: one line each, without a prefix.
  std::vector<std::string> warnings;
};

// Builds every diskette from 1 to the highest the manifest names, replacing
// the OUT/diskN, OUT/diskN.img and OUT/diskN.imd an earlier run made and
// removing those the set no longer has (an ImageDisk copy not asked for is
// stale too); anything else in their way is refused. Nothing in OUT
// changes unless all of them can be made. Refuses, with the manifest's
// line, what the installer would not install as asked.
// Throws ToolError; a failure to write OUT names OUT, not a line.
DisketteSet make_diskettes(const DiskettesOptions& options);
// Makes the set, says its warnings on err and a line per diskette on out.
void diskettes(const DiskettesOptions& options, std::ostream& out, std::ostream& err);

}  // namespace qz5pack
