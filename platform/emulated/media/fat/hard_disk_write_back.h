// A hard-disk image's write-back: the run's changes, kept in memory, put
// into a new copy of the image by our own FAT writer (fat_writer.h), so
// that no file is staged on the host and no other program is run.
// Removals and renames of the volume's entries come first
// (hard_disk_removal.h).
#pragma once

#include <set>
#include <vector>

#include "media/fat/hard_disk_layout.h"
#include "media/fat/hard_disk_removal.h"
#include "media/memory_medium.h"

namespace emu {

// What a run changed in an image's files.
struct ImageChanges {
  std::vector<MediumPath> made;     // directories, parents first
  std::set<MediumPath> written;     // files created or changed
  std::set<MediumPath> created;     // of those, the ones the image did not have
  std::set<MediumPath> attributed;  // entries whose attributes were set, but written files
  std::vector<NameStep> steps;      // removals and renames of the volume's entries, in order

  bool empty() const {
    return made.empty() && written.empty() && attributed.empty() && steps.empty();
  }
  void clear() { *this = {}; }
};

// Puts the changes into the volume of the image copy open on fd, with the
// bytes, dates and attributes that files keeps for them: the removals and
// renames, the directories made, then the files written, then the
// attributes set. Throws ImageWriteError.
void put_changes(int fd, const HardDiskLayout& layout, const ImageChanges& changes,
                 MemoryMedium& files);

}  // namespace emu
