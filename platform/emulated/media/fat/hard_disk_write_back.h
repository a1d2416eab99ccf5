// The mtools side of a hard-disk image's write-back: the run's changes,
// kept in memory, put into a FAT volume file. New directories and changed
// files are staged on the host as a tree with their dates and go in with
// one recursive copy; files that keep a long name go in by it; attributes
// are set last, one call for each combination.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "media/memory_medium.h"

namespace emu {

// What a run changed in an image's files.
struct ImageChanges {
  std::vector<MediumPath> made;     // directories, parents first
  std::set<MediumPath> written;     // files created or changed
  std::set<MediumPath> created;     // of those, the ones the image did not have
  std::set<MediumPath> attributed;  // entries whose attributes were set

  bool empty() const { return made.empty() && written.empty() && attributed.empty(); }
  void clear() { *this = {}; }
};

// Puts the changes into the volume that target names for mtools ("FILE",
// or "FILE@@OFFSET" for a partition), with the bytes, dates and attributes
// that files keeps for them. Throws ImageWriteError.
void put_changes(const std::string& target, const ImageChanges& changes, MemoryMedium& files);

// Removes the staging folders of write-backs whose process was killed.
void remove_left_staging();

}  // namespace emu
