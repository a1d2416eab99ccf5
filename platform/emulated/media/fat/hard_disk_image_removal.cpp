// Removing and renaming a hard-disk image's entries: in memory, with the
// clusters and directory slots they free and take counted, and recorded
// for the write-back.
#include <algorithm>

#include "media/fat/hard_disk_image.h"
#include "media/fat/hard_disk_removal.h"
#include "platform/pc.h"

namespace emu {

uint16_t HardDiskImage::remove_file(const MediumPath& dir, const std::string& name) {
  if (!has_directory(dir)) return DOS_ERR_PATH_NOT_FOUND;
  const EntryInfo entry = look_up(dir, name);
  if (entry.kind == EntryKind::directory) return DOS_ERR_ACCESS_DENIED;
  Slots& parent = slots(dir);  // counted before the name goes
  if (uint16_t error = MemoryMedium::remove_file(dir, name)) return error;
  free_clusters_ += clusters(entry.size);
  --parent.used;  // its slot is marked free and taken again by the next entry
  note_removal(changes_, entry_path(dir, name), false);
  ++changes_era_;
  return 0;
}

uint16_t HardDiskImage::remove_directory(const MediumPath& dir, const std::string& name) {
  if (!has_directory(dir)) return DOS_ERR_PATH_NOT_FOUND;
  const MediumPath path = entry_path(dir, name);
  // Its clusters: as counted while it was used, else the one cluster an
  // empty directory holds.
  const auto kept = slots_.find(path);
  const uint32_t held = kept != slots_.end() ? kept->second.capacity / (cluster_bytes_ / 32) : 1;
  Slots& parent = slots(dir);
  if (uint16_t error = MemoryMedium::remove_directory(dir, name)) return error;
  free_clusters_ += held;
  slots_.erase(path);
  --parent.used;
  note_removal(changes_, path, true);
  ++changes_era_;
  return 0;
}

uint16_t HardDiskImage::rename(const MediumPath& dir, const std::string& name,
                               const MediumPath& new_dir, const std::string& new_name) {
  if (!has_directory(dir) || !has_directory(new_dir)) return DOS_ERR_PATH_NOT_FOUND;
  const EntryInfo entry = look_up(dir, name);
  if (entry.kind == EntryKind::none) return DOS_ERR_FILE_NOT_FOUND;
  if (look_up(new_dir, new_name).kind != EntryKind::none) return DOS_ERR_ACCESS_DENIED;
  const bool directory = entry.kind == EntryKind::directory;
  if (directory && dir != new_dir) return DOS_ERR_ACCESS_DENIED;
  Slots& parent = slots(dir);
  // Another directory takes a slot first, which a full root refuses.
  if (dir != new_dir) {
    if (uint16_t error = take_slot(new_dir)) return error;
  }
  if (uint16_t error = MemoryMedium::rename(dir, name, new_dir, new_name)) {
    if (dir != new_dir) --slots(new_dir).used;
    return error;
  }
  if (dir != new_dir) --parent.used;
  const MediumPath path = entry_path(dir, name), new_path = entry_path(new_dir, new_name);
  if (directory) {
    // The kept slots of the directory and those within it go with it.
    std::map<MediumPath, Slots> kept;
    for (auto it = slots_.begin(); it != slots_.end();) {
      const MediumPath& p = it->first;
      if (is_within(p, path)) {
        MediumPath moved = new_path;
        moved.insert(moved.end(), p.begin() + static_cast<std::ptrdiff_t>(path.size()), p.end());
        kept[moved] = it->second;
        it = slots_.erase(it);
      } else {
        ++it;
      }
    }
    slots_.merge(kept);
  }
  note_rename(changes_, path, new_path, directory);
  ++changes_era_;
  return 0;
}

std::optional<DiskSpace> HardDiskImage::disk_space() const {
  std::optional<DiskSpace> space = MemoryMedium::disk_space();
  if (space) space->free_clusters = free_clusters_;
  return space;
}

}  // namespace emu
