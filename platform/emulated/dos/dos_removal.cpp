// Deleting files (41h), renaming and moving entries (56h) and removing
// directories (3Ah), by DOS's rules: no wildcards, no read-only file, no
// directory moved to another parent, no drive changed, no current
// directory removed. An open file is neither deleted nor renamed, nor the
// directory that holds one renamed: DOS would leave its handle writing
// clusters that are free again, here the handle's close would date and
// mark another entry or none.
#include <algorithm>

#include "dos/dos_attribute_bits.h"
#include "dos/dos_files.h"
#include "dos/dos_names.h"
#include "machine.h"
#include "platform/pc.h"

namespace emu {

namespace {

constexpr uint16_t kCurrentDirectory = 0x10;  // attempt to remove the current directory
constexpr uint16_t kNotSameDevice = 0x11;

}  // namespace

bool DosFiles::in_use(const ResolvedPath& path, bool within) const {
  const Medium* medium = medium_of(path.drive);
  const MediumPath entry = entry_path(path.parts, path.name);
  return std::any_of(handles_.begin(), handles_.end(), [&](const Handle& h) {
    if (h.kind != Handle::Kind::file || h.medium.get() != medium) return false;
    const MediumPath open = entry_path(h.parts, h.name);
    if (!within) return open == entry;
    return open.size() > entry.size() && is_within(open, entry);
  });
}

uint16_t DosFiles::remove_file(const char* name) {
  machine_.observers.file_activity();
  ResolvedPath path;
  if (uint16_t error = resolve(name, PathUse::file, Lookup::whole, &path)) {
    // A wildcard names no file: DOS deletes one file by its name.
    ResolvedPath pattern;
    if (error == DOS_ERR_PATH_NOT_FOUND &&
        resolve(name, PathUse::pattern, Lookup::whole, &pattern) == 0 &&
        dosname::has_wildcards(pattern.name)) {
      return DOS_ERR_FILE_NOT_FOUND;
    }
    return error;
  }
  if (path.name.empty()) return DOS_ERR_FILE_NOT_FOUND;
  if (path.escapes || path.is_directory) return DOS_ERR_ACCESS_DENIED;
  if (!path.exists) return DOS_ERR_FILE_NOT_FOUND;
  if ((path.entry.attributes & DOS_ATTR_READ_ONLY) != 0 || in_use(path, false)) {
    return DOS_ERR_ACCESS_DENIED;
  }
  if (write_protected(path.drive)) return DOS_ERR_WRITE_PROTECT;
  return medium_of(path.drive)->remove_file(path.parts, path.name);
}

uint16_t DosFiles::rename(const char* name, const char* new_name) {
  machine_.observers.file_activity();
  ResolvedPath from;
  ResolvedPath to;
  if (uint16_t error = resolve(name, PathUse::file, Lookup::whole, &from)) return error;
  if (uint16_t error = resolve(new_name, PathUse::file, Lookup::whole, &to)) return error;
  if (from.drive != to.drive) return kNotSameDevice;
  if (from.name.empty() || to.name.empty()) return DOS_ERR_PATH_NOT_FOUND;
  if (from.escapes) return DOS_ERR_ACCESS_DENIED;
  if (!from.exists) return DOS_ERR_FILE_NOT_FOUND;
  if (to.exists || to.escapes) return DOS_ERR_ACCESS_DENIED;
  // A directory is renamed in its parent, never moved to another one.
  if (from.is_directory && from.parts != to.parts) return DOS_ERR_ACCESS_DENIED;
  if (in_use(from, from.is_directory)) return DOS_ERR_ACCESS_DENIED;
  if (write_protected(from.drive)) return DOS_ERR_WRITE_PROTECT;
  return medium_of(from.drive)->rename(from.parts, from.name, to.parts, to.name);
}

uint16_t DosFiles::remove_dir(const char* name) {
  ResolvedPath path;
  if (resolve(name, PathUse::directory, Lookup::whole, &path) != 0) return DOS_ERR_PATH_NOT_FOUND;
  if (path.name.empty()) {
    // The root, or a path ending in a separator or "..": the directory
    // it leads to, by its parent and name.
    if (path.parts.empty()) return DOS_ERR_ACCESS_DENIED;
    path.name = path.parts.back();
    path.parts.pop_back();
    path.is_directory = true;
  }
  if (path.escapes) return DOS_ERR_ACCESS_DENIED;
  if (!path.exists || !path.is_directory) return DOS_ERR_PATH_NOT_FOUND;
  if (drive(path.drive)->directory == entry_path(path.parts, path.name)) return kCurrentDirectory;
  Medium* medium = medium_of(path.drive);
  const std::vector<std::string>* entries = medium->list(entry_path(path.parts, path.name));
  if (entries == nullptr) return DOS_ERR_PATH_NOT_FOUND;
  if (!entries->empty()) return DOS_ERR_ACCESS_DENIED;
  if (write_protected(path.drive)) return DOS_ERR_WRITE_PROTECT;
  return medium->remove_directory(path.parts, path.name);
}

}  // namespace emu
