// The manifest of `qz5-pack diskettes`: which files go on which diskette,
// plain or packed, under which names, dates and attributes. README.md
// describes the format.
#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "errors.h"

namespace qz5pack {

struct ManifestFile {
  int line = 0;           // where it stands in the manifest
  unsigned diskette = 0;  // 1, 2, ...
  bool packed = false;
  std::filesystem::path source;      // as written, made absolute against the manifest's folder
  std::string disk_name;             // the name on the diskette
  std::string stored_name;           // packed: the name the installer writes
  std::optional<std::string> stamp;  // "YYYY-MM-DD HH:MM:SS"; else the source's own time
  bool read_only = false;
  bool may_grow = false;  // packed: no warning when packing makes it larger
};

struct Manifest {
  std::optional<unsigned> format;  // KB: 360, 720, 1200 or 1440
  std::vector<ManifestFile> files;
};

// The number of diskettes the installer reads.
inline constexpr unsigned kInstallerDiskettes = 2;

// The date and time a file is stored with: the manifest's, or the source's
// modification time. Throws ToolError naming the line when DOS cannot keep
// it.
std::string entry_stamp(const ManifestFile& file, const std::string& label);

// The diskette sizes a manifest or --format may name, in KB.
bool is_floppy_format(unsigned kb);

// Reads a manifest; relative sources are taken from base. Every line's
// fault goes into faults, the line named, up to their limit; the entries
// of the other lines are given.
Manifest parse_manifest(std::istream& in, const std::filesystem::path& base,
                        const std::string& label, Faults& faults);
Manifest read_manifest(const std::filesystem::path& path, Faults& faults);
// The same, throwing the faults as one ToolError, a line each.
//
// Reads a manifest; relative sources are taken from base. A source that is
// a folder, or whose name holds * or ?, stands for each file it matches
// (not dot files, not subfolders), in name order, each then one entry. Throws ToolError
// with the label (the manifest's path) and the line of each fault.
Manifest parse_manifest(std::istream& in, const std::filesystem::path& base,
                        const std::string& label);
Manifest read_manifest(const std::filesystem::path& path);

}  // namespace qz5pack
