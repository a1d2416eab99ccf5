// What `qz5-pack diskettes` made in an OUTDIR, kept in a record there, so
// that a later run replaces and removes only that: the diskette folders
// with the files it put in them, and the images (each also carrying the
// set's own serial number). A set made before records were kept has only
// the serial numbers: there, diskN.img with its serial and diskN beside it,
// holding files only, count as made.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

namespace qz5pack {

class SetRecord {
 public:
  static constexpr const char* kName = ".qz5-pack-set";

  // Reads OUT's record; none is an empty one.
  explicit SetRecord(const std::filesystem::path& out);

  // Adds diskette number's folder (with the files now in it), image and
  // ImageDisk copy (none: empty).
  void add(unsigned number, const std::filesystem::path& folder,
           const std::filesystem::path& image, const std::filesystem::path& archival);
  // Drops the entries (and a folder's files with it).
  void drop(const std::set<std::string>& entries);
  // Writes the record into OUT, in place of the old one.
  void write() const;

  // Empty when OUT's entry (diskN, diskN.img or diskN.imd) is absent or is
  // what the record says was made, else one line on what is in the way.
  std::string in_the_way(const std::string& entry, uint32_t serial) const;
  // The entries of the record that a set of count diskettes no longer has:
  // those of the diskettes past count, and the ImageDisk copies unless
  // they are kept.
  std::set<std::string> stale(unsigned count, bool archival_kept) const;

 private:
  bool made(const std::string& entry, uint32_t serial) const;
  std::filesystem::path out_;
  bool kept_ = false;  // OUT holds a record
  std::set<std::string> made_;  // "disk1/", "disk1/README.TXT", "disk1.img"
};

// The diskette a record entry belongs to: "disk2/X" and "disk2.img" to 2;
// 0 for anything else.
unsigned diskette_of(const std::string& entry);

}  // namespace qz5pack
