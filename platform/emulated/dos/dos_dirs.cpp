// Directories: make one level (39h) and change a drive's current one (3Bh).
#include "dos/dos_files.h"
#include "machine.h"
#include "platform/pc.h"

namespace emu {

uint16_t DosFiles::make_dir(const char* name) {
  if (uint16_t fault = machine_.faults.take(Service::make_dir)) return fault;
  ResolvedPath path;
  if (uint16_t error = resolve(name, PathUse::directory, Lookup::whole, &path)) return error;
  // The name is empty when the path ends at the root, in a separator or in a dot part, so there is
  // no new name to make.
  if (path.name.empty() || path.exists || path.escapes) return DOS_ERR_ACCESS_DENIED;
  if (write_protected(path.drive)) return DOS_ERR_WRITE_PROTECT;
  return medium_of(path.drive)->make_dir(path.parts, path.name);
}

uint16_t DosFiles::change_dir(const char* name) {
  if (uint16_t fault = machine_.faults.take(Service::change_dir)) return fault;
  ResolvedPath path;
  if (resolve(name, PathUse::directory, Lookup::whole, &path) != 0) return DOS_ERR_PATH_NOT_FOUND;
  if (!path.exists || !path.is_directory) return DOS_ERR_PATH_NOT_FOUND;
  // Resolving keeps the last part apart, so it is joined on here: \QZ5\DATA arrives as parts QZ5
  // and name DATA.
  if (!path.name.empty()) path.parts.push_back(path.name);
  // This sets the directory of the drive in the path; the current drive stays as it is.
  drive(path.drive)->directory = std::move(path.parts);
  return 0;
}

}  // namespace emu
