// Changes made in place on a FAT12 or FAT16 volume held in a file (a new
// copy of a hard-disk image, at the volume's offset in it): directories
// made, files written whole, attributes set, entries removed or renamed.
// The FAT and the directories are read from the file as it is when the
// writer starts and written back by finish(); a file's data goes straight
// into the clusters it is given, the first free ones from the start of
// the volume. Entries are found by their short names; a rewritten or
// re-attributed entry keeps its long name, one removed or renamed loses
// it. Every failure throws ImageWriteError, and the file is then only fit
// to be thrown away.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "media/fat/fat_geometry.h"
#include "media/medium.h"

namespace emu {

class FatWriter {
 public:
  FatWriter(int fd, uint64_t offset, const FatGeometry& geometry);

  // A new, empty directory in an existing one.
  void make_directory(const MediumPath& path, std::time_t modified, uint8_t attributes);
  // The file's whole contents, date and attributes; the entry is made when
  // the directory has none by that name, and its old clusters are freed.
  void write_file(const MediumPath& path, std::span<const uint8_t> bytes, std::time_t modified,
                  uint8_t attributes);
  // The read-only, hidden, system and archive bits of a file or directory.
  void set_attributes(const MediumPath& path, uint8_t attributes);
  // Removes a file, or a directory with nothing in it, freeing its clusters.
  void remove(const MediumPath& path);
  // Gives an entry a new name: a file in any directory, a directory in its
  // own one only (its ".." stays right).
  void rename(const MediumPath& path, const MediumPath& new_path);

  // Writes the changed directories and, in every copy of the FAT, the
  // sectors that changed.
  void finish();

 private:
  struct Directory {
    uint32_t first = 0;               // its first cluster; 0 for the root
    std::vector<uint32_t> clusters;   // none for the root, which has its fixed region
    std::vector<uint8_t> entries;
    bool changed = false;
    // Where each live entry is by its eleven-byte name, and where the
    // search for a free slot goes on: a directory of thousands of files
    // is not searched from its start for each.
    std::unordered_map<std::string, size_t> named;
    size_t free_from = 0;
  };
  static void index(Directory& dir);
  static void name_entry(Directory& dir, size_t at);
  static void unname_entry(Directory& dir, size_t at);
  Directory& directory(const MediumPath& path);
  Directory load_directory(uint32_t first, const std::string& shown);
  // The offset of the entry by that name in the directory, or -1.
  long find(const Directory& dir, const std::string& name) const;
  // The offset of the named entry, or ImageWriteError.
  size_t existing(Directory& dir, const MediumPath& path);
  // A free slot for a new entry, growing a subdirectory by a cluster.
  size_t new_slot(Directory& dir);
  void drop_long_name(Directory& dir, size_t at);

  uint32_t next(uint32_t cluster) const;
  void set_next(uint32_t cluster, uint32_t value);
  uint32_t end_mark() const { return fat16_ ? 0xFFFF : 0xFFF; }
  bool is_end(uint32_t value) const { return value >= (fat16_ ? 0xFFF8U : 0xFF8U); }
  std::vector<uint32_t> chain(uint32_t first, const std::string& shown) const;
  std::vector<uint32_t> allocate(uint32_t count);
  void free_chain(uint32_t first);
  uint64_t cluster_offset(uint32_t cluster) const;

  void read(uint64_t at, std::span<uint8_t> bytes) const;
  void write(uint64_t at, std::span<const uint8_t> bytes);
  void write_zeros(uint64_t at, size_t count);
  void pend(uint64_t at, size_t count);
  void flush();

  int fd_;
  uint64_t offset_;
  FatGeometry g_;
  bool fat16_;
  uint32_t last_cluster_;
  uint32_t cursor_ = 2;  // where the search for free clusters goes on
  std::vector<uint8_t> fat_;
  // The bytes of the FAT that changed lie within [from, to).
  size_t fat_changed_from_ = SIZE_MAX;
  size_t fat_changed_to_ = 0;
  std::map<MediumPath, Directory> directories_;
  // Writes to the data area that follow one another go out as one, up to
  // kPendingMost bytes.
  static constexpr size_t kPendingMost = size_t{256} << 10;
  uint64_t pending_at_ = 0;
  std::vector<uint8_t> pending_;
};

}  // namespace emu
