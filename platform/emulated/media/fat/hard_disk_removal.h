// Removals and renames on a hard-disk image: how the run's record of its
// changes follows them, and how the write-back makes them on the volume.
// An entry the volume has is removed or renamed there, in the run's order,
// before the written files go in; an entry the run made itself is only
// dropped from the record, or recorded under its new name.
#pragma once

#include <vector>

#include "media/medium.h"

namespace emu {

class FatWriter;
struct ImageChanges;

// One change of the volume's names, as the run made it.
struct NameStep {
  enum class Kind { remove_file, remove_directory, rename } kind;
  MediumPath path;
  MediumPath new_path;  // for a rename
};

// The record after path was removed (a file, or an empty directory).
void note_removal(ImageChanges& changes, const MediumPath& path, bool directory);
// The record after path took new_path's place: what was recorded under
// path, or within it for a directory, is recorded under new_path.
void note_rename(ImageChanges& changes, const MediumPath& path, const MediumPath& new_path,
                 bool directory);

// Makes the steps on the volume, in order. Throws ImageWriteError.
void put_name_steps(FatWriter& volume, const std::vector<NameStep>& steps);

}  // namespace emu
