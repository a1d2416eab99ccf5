// File attributes (43h), as the drive's medium keeps them; a directory shows
// the directory bit and never read-only.
#include "dos/dos_attribute_bits.h"
#include "dos/dos_files.h"
#include "machine.h"
#include "platform/pc.h"

namespace emu {

namespace {

// The directory and name of what a path names, also when it names a
// directory by a trailing separator or "..".
std::pair<MediumPath, std::string> entry_of(const ResolvedPath& path) {
  if (!path.name.empty()) return {path.parts, path.name};
  MediumPath parent = path.parts;
  std::string last = parent.back();
  parent.pop_back();
  return {parent, last};
}

}  // namespace

uint16_t DosFiles::get_attributes(const char* name, uint16_t* attributes) {
  if (uint16_t fault = machine_.faults.take(Service::get_attributes)) return fault;
  ResolvedPath path;
  if (uint16_t error = resolve(name, PathUse::file, Lookup::whole, &path)) return error;
  if (path.name.empty() && path.parts.empty()) return DOS_ERR_FILE_NOT_FOUND;  // the root
  if (!path.exists) return DOS_ERR_FILE_NOT_FOUND;
  const auto [dir, entry_name] = entry_of(path);
  const EntryInfo entry = medium_of(path.drive)->look_up(dir, entry_name);
  *attributes = path.is_directory
                    ? static_cast<uint16_t>((entry.attributes & ~DOS_ATTR_READ_ONLY) |
                                            DOS_ATTR_DIRECTORY)
                    : entry.attributes;
  return 0;
}

uint16_t DosFiles::set_attributes(const char* name, uint16_t attributes) {
  if (uint16_t fault = machine_.faults.take(Service::set_attributes)) return fault;
  ResolvedPath path;
  if (uint16_t error = resolve(name, PathUse::file, Lookup::whole, &path)) return error;
  if (path.name.empty() && path.parts.empty()) return DOS_ERR_FILE_NOT_FOUND;
  if (!path.exists) return DOS_ERR_FILE_NOT_FOUND;
  if ((attributes & DOS_ATTR_VOLUME) != 0) return DOS_ERR_ACCESS_DENIED;
  if ((attributes & DOS_ATTR_DIRECTORY) != 0 && !path.is_directory) return DOS_ERR_ACCESS_DENIED;
  if (write_protected(path.drive)) return DOS_ERR_WRITE_PROTECT;
  const auto [dir, entry_name] = entry_of(path);
  return medium_of(path.drive)->set_attributes(dir, entry_name,
                                               static_cast<uint8_t>(attributes & kept_attributes));
}

}  // namespace emu
