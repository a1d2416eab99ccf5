// The manifest of `qz5-pack diskettes`: which files go on which diskette,
// plain or packed, under which names, dates and attributes. README.md
// describes the format.
#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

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
};

struct Manifest {
  std::optional<unsigned> format;  // KB: 360, 720, 1200 or 1440
  std::vector<ManifestFile> files;
};

// The diskette sizes a manifest or --format may name, in KB.
bool is_floppy_format(unsigned kb);

// Reads a manifest; relative sources are taken from base. Throws ToolError
// with the label (the manifest's path) and the line of the first fault.
Manifest parse_manifest(std::istream& in, const std::filesystem::path& base,
                        const std::string& label);
Manifest read_manifest(const std::filesystem::path& path);

}  // namespace qz5pack
