#include "media/fat/hard_disk_removal.h"

#include <algorithm>
#include <set>

#include "media/fat/fat_writer.h"
#include "media/fat/hard_disk_write_back.h"

namespace emu {

namespace {

MediumPath moved(const MediumPath& path, const MediumPath& from, const MediumPath& to) {
  MediumPath result = to;
  result.insert(result.end(), path.begin() + static_cast<std::ptrdiff_t>(from.size()), path.end());
  return result;
}

// A file of path, or for a directory anything within it, recorded anew
// under new_path.
void move_in(std::set<MediumPath>& paths, const MediumPath& path, const MediumPath& new_path,
             bool directory) {
  std::set<MediumPath> kept;
  for (const MediumPath& p : paths) {
    const bool affected = directory ? is_within(p, path) : p == path;
    kept.insert(affected ? moved(p, path, new_path) : p);
  }
  paths = std::move(kept);
}

// True when the volume does not have path as the steps so far leave it:
// the run made it (or the directory it is in).
bool made_by_run(const ImageChanges& changes, const MediumPath& path, bool directory) {
  if (!directory && changes.created.count(path) != 0) return true;
  return std::any_of(changes.made.begin(), changes.made.end(),
                     [&](const MediumPath& made) { return is_within(path, made); });
}

}  // namespace

void note_removal(ImageChanges& changes, const MediumPath& path, bool directory) {
  if (!made_by_run(changes, path, directory)) {
    changes.steps.push_back(
        {directory ? NameStep::Kind::remove_directory : NameStep::Kind::remove_file, path, {}});
  }
  changes.written.erase(path);
  changes.created.erase(path);
  changes.attributed.erase(path);
  std::erase(changes.made, path);
}

void note_rename(ImageChanges& changes, const MediumPath& path, const MediumPath& new_path,
                 bool directory) {
  const MediumPath new_dir(new_path.begin(), new_path.end() - 1);
  if (!made_by_run(changes, path, directory)) {
    if (directory || !made_by_run(changes, new_dir, true)) {
      changes.steps.push_back({NameStep::Kind::rename, path, new_path});
    } else {
      // Into a directory the volume gets only with the copy: the file goes
      // in with it, as a new one.
      changes.steps.push_back({NameStep::Kind::remove_file, path, {}});
      changes.created.insert(path);
      changes.written.insert(path);
      changes.attributed.insert(path);
    }
  }
  move_in(changes.written, path, new_path, directory);
  move_in(changes.created, path, new_path, directory);
  move_in(changes.attributed, path, new_path, directory);
  if (directory) {
    for (MediumPath& made : changes.made) {
      if (is_within(made, path)) made = moved(made, path, new_path);
    }
  }
}

void put_name_steps(FatWriter& volume, const std::vector<NameStep>& steps) {
  for (const NameStep& step : steps) {
    if (step.kind == NameStep::Kind::rename) {
      volume.rename(step.path, step.new_path);
    } else {
      volume.remove(step.path);
    }
  }
}

}  // namespace emu
