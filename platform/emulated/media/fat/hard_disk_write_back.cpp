/*
 * Replays the recorded changes on the image copy through a single FatWriter. The record names
 * files and directories by path only; their bytes, dates and attributes are looked up in the
 * medium now, so a file written many times goes in once, in its last state.
 */
#include "media/fat/hard_disk_write_back.h"

#include "media/fat/fat_writer.h"

namespace emu {

void put_changes(int fd, const HardDiskLayout& layout, const ImageChanges& changes,
                 MemoryMedium& files) {
  FatWriter volume(fd, layout.offset, layout.geometry);
  put_name_steps(volume, changes.steps);  // first: the files then go where they now are
  // Parents come first in this list, so a nested directory finds its parent made.
  for (const MediumPath& dir : changes.made) {
    const MemoryMedium::Node* made = files.node_at(dir);
    if (made != nullptr && made->is_directory) volume.make_directory(dir, made->modified, made->attributes);
  }
  for (const MediumPath& path : changes.written) {
    const MemoryMedium::Node* file = files.node_at(path);
    if (file == nullptr || file->is_directory) continue;
    volume.write_file(path, file->bytes, file->modified, file->attributes);
  }
  for (const MediumPath& path : changes.attributed) {
    if (changes.written.count(path) != 0) continue;  // written with its attributes
    if (const MemoryMedium::Node* entry = files.node_at(path)) volume.set_attributes(path, entry->attributes);
  }
  volume.finish();
}

}  // namespace emu
