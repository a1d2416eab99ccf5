// Find first and next (4Eh, 4Fh) through the transfer area set with 1Ah.
//
// The area keeps the scan's state in its 21 reserved bytes, as DOS does, so
// a scan goes on from whatever area is current and survives other work:
//   0      drive number (1 = A)
//   1-11   the name template
//   12     search attributes
//   13-14  index of the next entry in the directory's name order, low 16 bits
//   15-16  which directory (the machine's table of scanned directories)
//   17     the medium in the drive when the scan started
//   18     the index's high byte: a host folder may hold more than 65,535 names
#include <algorithm>
#include <cstring>

#include "dos/dos_dates.h"
#include "dos/dos_files.h"
#include "dos/dos_names.h"
#include "machine.h"
#include "platform/pc.h"

namespace emu {

namespace {

constexpr size_t at_drive = 0, at_template = 1, at_search_attributes = 12, at_index = 13,
                 at_search = 15, at_medium = 17, at_index_high = 18;
constexpr size_t at_attribute = 21, at_time = 22, at_date = 24, at_size = 26, at_name = 30;
constexpr uint16_t hidden_kinds = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;

void put16(uint8_t* area, size_t at, uint16_t value) {
  area[at] = static_cast<uint8_t>(value);
  area[at + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t get16(const uint8_t* area, size_t at) {
  return static_cast<uint16_t>(area[at] | (area[at + 1] << 8));
}

// The index of the scan's next entry.
uint32_t next_index(const uint8_t* area) {
  return get16(area, at_index) | uint32_t(area[at_index_high]) << 16;
}
void put_next_index(uint8_t* area, uint32_t index) {
  put16(area, at_index, static_cast<uint16_t>(index));
  area[at_index_high] = static_cast<uint8_t>(index >> 16);
}

void put32(uint8_t* area, size_t at, uint32_t value) {
  put16(area, at, static_cast<uint16_t>(value));
  put16(area, at + 2, static_cast<uint16_t>(value >> 16));
}

char drive_of(std::string_view pattern, char current) {
  if (pattern.size() < 2 || pattern[1] != ':') return current;
  const char c = pattern[0];
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string DosFiles::found_name() const {
  return std::string(reinterpret_cast<const char*>(dta_ + at_name),
                     strnlen(reinterpret_cast<const char*>(dta_ + at_name), 13));
}

void DosFiles::set_dta(uint8_t* area) {
  dta_ = area;
}

uint16_t DosFiles::find_first(const char* pattern, uint16_t attributes) {
  release_kept();
  if (uint16_t fault = machine_.faults.take(Service::find_first)) return fault;
  const char letter = drive_of(pattern, current_drive_);
  if (Drive* d = drive(letter)) {
    // A drive with several media is given its next one for every scan
    // after the first, as if the user changed the diskette, unless a
    // medium was inserted since the last scan (the user did change it).
    reread_if_changed(letter, *d);
    if (moves_on_at_next_scan(*d)) insert_next_medium(letter);
    ++d->scans;
    d->changed = false;
  }
  ResolvedPath path;
  if (uint16_t error = resolve(pattern, PathUse::pattern, Lookup::whole, &path)) return error;
  if (path.name.empty()) return DOS_ERR_PATH_NOT_FOUND;
  if ((attributes & 0xFF) == DOS_ATTR_VOLUME) return DOS_ERR_NO_MORE_FILES;  // no labels kept

  const std::pair<char, std::vector<std::string>> directory{path.drive, path.parts};
  auto known = std::find(searches_.begin(), searches_.end(), directory);
  const size_t search = known - searches_.begin();
  if (known == searches_.end()) searches_.push_back(directory);

  const auto name_template = dosname::to_template(path.name);
  std::memset(dta_, 0, 21);
  dta_[at_drive] = static_cast<uint8_t>(path.drive - 'A' + 1);
  std::memcpy(dta_ + at_template, name_template.data(), name_template.size());
  dta_[at_search_attributes] = static_cast<uint8_t>(attributes);
  put16(dta_, at_search, static_cast<uint16_t>(search));
  dta_[at_medium] = static_cast<uint8_t>(current_medium(path.drive));
  const uint16_t error = fill_transfer_area(0);
  if (error == DOS_ERR_NO_MORE_FILES && !dosname::has_wildcards(path.name)) {
    return DOS_ERR_FILE_NOT_FOUND;
  }
  return error;
}

uint16_t DosFiles::find_next() {
  release_kept();
  if (uint16_t fault = machine_.faults.take(Service::find_next)) return fault;
  return fill_transfer_area(next_index(dta_));
}

// Writes the first matching entry at or after index start into the area.
uint16_t DosFiles::fill_transfer_area(uint32_t start) {
  const uint16_t search = get16(dta_, at_search);
  if (search >= searches_.size()) return DOS_ERR_NO_MORE_FILES;
  ResolvedPath directory;
  directory.drive = searches_[search].first;
  directory.parts = searches_[search].second;
  if (Medium* medium = medium_of(directory.drive)) medium->next_call();
  if (dta_[at_drive] != directory.drive - 'A' + 1 || drive(directory.drive) == nullptr ||
      dta_[at_medium] != current_medium(directory.drive) || map_to_host(&directory) != 0) {
    return DOS_ERR_NO_MORE_FILES;  // the diskette changed or the directory is gone
  }
  Medium* medium = medium_of(directory.drive);
  const std::vector<std::string>& names = *medium->list(directory.parts);
  const uint8_t wanted = dta_[at_search_attributes];
  // A subdirectory shows "." and ".." first when directories are asked for.
  const uint32_t dots = (!directory.parts.empty() && (wanted & DOS_ATTR_DIRECTORY) != 0) ? 2 : 0;
  const uint32_t count = dots + static_cast<uint32_t>(names.size());
  dosname::Template name_template;
  std::memcpy(name_template.data(), dta_ + at_template, name_template.size());
  // Names removed or added before the last one found move those after it:
  // the scan goes on after that name, in name order, as a program that
  // deletes each file it finds expects.
  if (start > dots) {
    const std::string last = found_name();
    const uint32_t at = start - 1 - dots;
    if (at >= names.size() || names[at] != last) {
      start = dots + static_cast<uint32_t>(std::upper_bound(names.begin(), names.end(), last) -
                                           names.begin());
    }
  }

  for (uint32_t i = start; i < count; ++i) {
    const std::string name = i < dots ? std::string(i + 1, '.') : names[i - dots];
    if (!dosname::matches(name_template, dosname::to_template(name))) continue;
    EntryInfo entry;
    if (i < dots) {  // the directory itself, or its parent
      auto parts = directory.parts;
      if (i == 1) parts.pop_back();
      entry = medium->look_up(parts, "");
    } else {
      entry = medium->look_up(directory.parts, name);
    }
    if (entry.kind != EntryKind::file && entry.kind != EntryKind::directory) continue;
    const bool is_directory = entry.kind == EntryKind::directory;
    const uint16_t attributes =
        is_directory ? static_cast<uint16_t>((entry.attributes & ~DOS_ATTR_READ_ONLY) |
                                             DOS_ATTR_DIRECTORY)
                     : entry.attributes;
    if ((attributes & hidden_kinds & ~wanted) != 0) continue;
    const auto words = dosdate::from_host(entry.modified);
    dta_[at_attribute] = static_cast<uint8_t>(attributes);
    put16(dta_, at_time, words.time);
    put16(dta_, at_date, words.date);
    put32(dta_, at_size, static_cast<uint32_t>(std::min<uint64_t>(entry.size, 0xFFFFFFFFU)));
    std::memset(dta_ + at_name, 0, 13);
    std::memcpy(dta_ + at_name, name.data(), name.size());
    put_next_index(dta_, i + 1);
    return 0;
  }
  put_next_index(dta_, count);
  return DOS_ERR_NO_MORE_FILES;
}

}  // namespace emu
