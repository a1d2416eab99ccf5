#include "media/fat/hard_disk_write_back.h"

#include "media/fat/fat_writer.h"

namespace emu {

namespace {

std::string dos_path(const MediumPath& path) {
  std::string text;
  for (const std::string& part : path) text += (text.empty() ? "" : "\\") + part;
  return text;
}

MediumPath parent_of(const MediumPath& path) { return MediumPath(path.begin(), path.end() - 1); }

}  // namespace

void put_changes(int fd, const HardDiskLayout& layout, const ImageChanges& changes,
                 MemoryMedium& files) {
  FatWriter volume(fd, layout.offset, layout.geometry);
  put_name_steps(volume, changes.steps);  // first: the files then go where they now are
  for (const MediumPath& dir : changes.made) {
    const EntryInfo entry = files.look_up(parent_of(dir), dir.back());
    if (entry.kind == EntryKind::directory) volume.make_directory(dir, entry.modified, entry.attributes);
  }
  for (const MediumPath& path : changes.written) {
    const std::vector<uint8_t>* bytes = files.file_bytes(dos_path(path));
    if (bytes == nullptr) continue;
    const EntryInfo entry = files.look_up(parent_of(path), path.back());
    volume.write_file(path, *bytes, entry.modified, entry.attributes);
  }
  for (const MediumPath& path : changes.attributed) {
    if (changes.written.count(path) != 0) continue;  // written with its attributes
    const EntryInfo entry = files.look_up(parent_of(path), path.back());
    if (entry.kind != EntryKind::none) volume.set_attributes(path, entry.attributes);
  }
  volume.finish();
}

}  // namespace emu
