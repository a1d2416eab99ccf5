// A diskette as the installer will see it: what it installs from it, under
// which name and date, what it passes over and why, and the space left.
// Read through the emulated DOS and the system's own scan, channels and
// codec, as the installer reads it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "diskette_space.h"
#include "dosfile/dirscan.h"

namespace qz5pack {

struct SeenFile {
  std::string name;  // on the diskette, as the scan gives it
  uint64_t size = 0;
  bool read_only = false;
  bool packed = false;
  std::string stored_name;    // packed: the name the installer writes
  FileStamp stamp{};          // what the installed file gets
  std::string stamp_problem;  // empty, or why no file can carry the stamp
  std::string cut_short;      // packed: empty, or how the file ends inside its header
  uint64_t installed_size = 0;  // meaningless when unreadable
  // A sector of it cannot be read: the installer's read fails there, and
  // it does not install whole.
  bool unreadable = false;
  std::string problem;  // empty, or how the installed file comes out wrong
  const std::string& installs_as() const { return packed ? stored_name : name; }
};

struct PassedOver {
  std::string name;
  std::string why;
};

struct DisketteView {
  std::filesystem::path path;
  bool image = false;
  std::string archival;  // an image's archival format ("ImageDisk"), or empty for a raw one
  std::vector<SeenFile> files;
  std::vector<PassedOver> passed_over;
  DisketteSpace space;
};

// Reads a diskette folder or floppy image. A folder's space is counted as on
// a diskette of folder_kb, or not at all for 0. Throws ToolError for an image that no drive
// would take, or a path that is neither.
DisketteView view_diskette(const std::filesystem::path& medium, unsigned folder_kb);

// The diskettes of a path for `list`: of a folder with disk1, disk2, ...
// (a set's output), each diskette as its raw image diskN.img, else its
// ImageDisk copy diskN.imd, else its folder diskN (the images are what
// ships); else the path itself.
std::vector<std::filesystem::path> diskettes_in(const std::filesystem::path& path);

}  // namespace qz5pack
