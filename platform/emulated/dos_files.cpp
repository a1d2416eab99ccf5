/*
 * Keeps the DOS drives of a machine, each a list of host folders or disk images with one medium
 * current, and turns DOS paths into host paths inside that medium. A lookup first works on text
 * alone, giving a drive, directory names from the root and a last name, and then follows those
 * names through the host folder. The second stage relies on the first having found a drive with a
 * medium. Changing the medium resets the drive's current directory, from which relative paths
 * start.
 */
#include "dos_files.h"

#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "disk_image.h"
#include "dos_host.h"
#include "dos_names.h"
#include "machine.h"
#include "platform/pc.h"

namespace emu {

namespace fs = std::filesystem;

namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

char upper_letter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::vector<std::string_view> split_parts(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Runs one step past the end so that the last part is stored too: "A\B\" gives "A", "B" and "",
  // and an empty text gives one empty part.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || is_separator(text[i])) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Applies "." and ".."; ".." at the root stays at the root.
bool step(std::vector<std::string>& parts, std::string_view part) {
  if (part == ".") return true;
  if (part == "..") {
    if (!parts.empty()) parts.pop_back();
    return true;
  }
  return false;
}

}  // namespace

DosFiles::DosFiles(Machine& machine)
    : machine_(machine), current_drive_(machine.config().current_drive), dta_(default_dta_.data()) {
  for (const auto& [letter, roots] : machine.config().drives) {
    // Letters that differ only in case share one drive, and their media are joined in one list.
    Drive& d = drives_[upper_letter(letter)];
    for (const auto& root : roots) {
      if (is_image_medium(root)) {  // read out once, when it goes into the drive
        auto image = std::make_shared<DiskImage>(root);
        d.media.push_back({image->root(), true, image});
        continue;
      }
      std::error_code error;
      fs::path canonical = fs::canonical(root, error);
      // A folder that cannot be made canonical still goes in under its absolute path, so the drive
      // exists and the media keep their numbering.
      d.media.push_back({error ? fs::absolute(root) : canonical, false, nullptr});
    }
  }
  // The five standard DOS handles start as devices; they have no descriptor to close and do not
  // count as open files.
  for (unsigned i = 0; i < 5; ++i) handles_[i].kind = Handle::Kind::device;
}

DosFiles::~DosFiles() {
  for (auto& h : handles_) {
    if (h.kind == Handle::Kind::file) ::close(h.fd);
  }
}

const DosFiles::Drive* DosFiles::drive(char letter) const {
  auto it = drives_.find(upper_letter(letter));
  // A drive without media counts as absent. The callers index the media by the current number and
  // divide by their count, so both need at least one.
  return (it == drives_.end() || it->second.media.empty()) ? nullptr : &it->second;
}

DosFiles::Drive* DosFiles::drive(char letter) {
  return const_cast<Drive*>(std::as_const(*this).drive(letter));
}

const DosFiles::Medium* DosFiles::medium_of(char letter) const {
  const Drive* d = drive(letter);
  return d == nullptr ? nullptr : &d->media[d->current];
}

bool DosFiles::write_protected(char letter) const {
  const Medium* m = medium_of(letter);
  return m != nullptr && m->write_protected;
}

std::string DosFiles::current_directory(char letter) const {
  const Drive* d = drive(letter);
  if (d == nullptr) throw std::invalid_argument("no such drive");
  std::string text;
  // Each name brings its own backslash, so GAMES and QZ give "\GAMES\QZ" and no names give "\".
  // The result is never empty and starts with a backslash, which the 47h service cuts off.
  for (const auto& part : d->directory) text += "\\" + part;
  return text.empty() ? "\\" : text;
}

void DosFiles::insert_next_medium(char letter) {
  Drive* d = drive(letter);
  if (d == nullptr) throw std::invalid_argument("no such drive");
  // Wraps round: with three media, number 2 is followed by number 0.
  d->current = (d->current + 1) % d->media.size();
  d->changed = true;
  d->directory.clear();  // a new diskette starts at its root
  // Called last, so the listener already sees the new medium and the root as current directory.
  if (medium_listener_) medium_listener_(upper_letter(letter), d->current);
}

size_t DosFiles::current_medium(char letter) const {
  const Drive* d = drive(letter);
  if (d == nullptr) throw std::invalid_argument("no such drive");
  return d->current;
}

size_t DosFiles::medium_at_next_scan(char letter) const {
  const Drive* d = drive(letter);
  if (d == nullptr) throw std::invalid_argument("no such drive");
  // Only foretells the medium; the drive's state stays as it is.
  return moves_on_at_next_scan(*d) ? (d->current + 1) % d->media.size() : d->current;
}

bool DosFiles::moves_on_at_next_scan(const Drive& d) {
  // Needs a second medium and an earlier scan. A pending change also holds the drive where it is,
  // so a medium just put in by insert_next_medium is not passed over.
  return d.media.size() > 1 && d.scans > 0 && !d.changed;
}

void DosFiles::set_medium_listener(std::function<void(char, size_t)> listener) {
  medium_listener_ = std::move(listener);
}

void DosFiles::set_activity_listener(std::function<void()> listener) {
  activity_listener_ = std::move(listener);
}

void DosFiles::set_read_listener(std::function<void()> listener) {
  read_listener_ = std::move(listener);
}

void DosFiles::set_write_protected(char letter, size_t medium, bool protect) {
  Drive* d = drive(letter);
  if (d == nullptr || medium >= d->media.size()) throw std::invalid_argument("no such medium");
  // An image stays protected even when the caller asks for false.
  d->media[medium].write_protected = protect || d->media[medium].image != nullptr;
}

void DosFiles::release_images() {
  for (auto& [letter, d] : drives_) {
    for (Medium& m : d.media) {
      if (m.image) m.image->release();
    }
  }
}

unsigned DosFiles::open_file_count() const {
  return static_cast<unsigned>(std::count_if(handles_.begin(), handles_.end(), [](const Handle& h) {
    return h.kind == Handle::Kind::file;
  }));
}

uint16_t DosFiles::resolve(std::string_view dos_path, PathUse use, ResolvedPath* out) const {
  ResolvedPath path;
  // Both stages fill a local path, so the caller's result is left alone on any error.
  if (uint16_t error = resolve_parts(dos_path, use, &path)) return error;
  if (uint16_t error = map_to_host(&path)) return error;
  *out = std::move(path);
  return 0;
}

// The DOS side of a path: its drive and its names from the root.
uint16_t DosFiles::resolve_parts(std::string_view text, PathUse use, ResolvedPath* out) const {
  char letter = current_drive_;
  if (text.size() >= 2 && text[1] == ':') {
    letter = upper_letter(text[0]);
    text.remove_prefix(2);
  }
  const Drive* d = drive(letter);
  if (d == nullptr) return DOS_ERR_PATH_NOT_FOUND;
  std::vector<std::string> parts;
  if (!text.empty() && is_separator(text.front())) {
    text.remove_prefix(1);
  } else {
    // Without a leading separator the path starts from that drive's own directory: with C: in
    // \GAMES\QZ, "C:..\X" gives the directory GAMES and the name X.
    parts = d->directory;
  }
  const auto raw = split_parts(text);
  for (size_t i = 0; i + 1 < raw.size(); ++i) {
    if (step(parts, raw[i])) continue;
    const std::string part = dosname::upper(raw[i]);
    if (!dosname::is_valid(part) || dosname::is_device(part)) return DOS_ERR_PATH_NOT_FOUND;
    parts.push_back(part);
  }
  std::string name = raw.empty() ? "" : dosname::upper(raw.back());
  // A last "." or ".." has already acted on the directories, so no name is left and the path means
  // the directory itself.
  if (step(parts, name)) name.clear();
  if (!name.empty()) {
    if (!dosname::is_valid(name, use == PathUse::pattern)) return DOS_ERR_PATH_NOT_FOUND;
    if (dosname::is_device(name)) {
      // A search never finds a device by name; other uses are refused.
      return use == PathUse::pattern ? DOS_ERR_FILE_NOT_FOUND : DOS_ERR_ACCESS_DENIED;
    }
  }
  out->drive = letter;
  out->parts = std::move(parts);
  out->name = std::move(name);
  return 0;
}

// Follows the names through the current medium's host directory; nothing
// outside it is ever reached.
uint16_t DosFiles::map_to_host(ResolvedPath* path) const {
  const fs::path& root = medium_of(path->drive)->root;
  std::error_code error;
  if (!fs::is_directory(root, error)) return DOS_ERR_PATH_NOT_FOUND;
  fs::path directory = root;
  for (const auto& part : path->parts) {
    const auto entries = list_directory(directory, root);
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const ListedEntry& e) { return e.name == part; });
    if (it == entries.end() || !it->is_directory) return DOS_ERR_PATH_NOT_FOUND;
    // Goes on with the host's own spelling, which may differ in case from the DOS name.
    directory = it->host;
  }
  path->host = directory;
  path->exists = true;
  path->is_directory = true;
  // A pattern stops at its directory; matching the name is left to the caller.
  if (path->name.empty() || dosname::has_wildcards(path->name)) return 0;

  path->host = directory / path->name;  // where a new entry goes
  // A missing last name is no error: the result is still 0, so callers must look at exists.
  path->exists = false;
  path->is_directory = false;
  std::vector<std::string> candidates;
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    std::string host_name = entry.path().filename().string();
    if (dosname::upper(host_name) == path->name && dosname::is_valid(host_name)) {
      candidates.push_back(std::move(host_name));
    }
  }
  std::sort(candidates.begin(), candidates.end());  // the same choice as a listing makes
  for (const auto& host_name : candidates) {
    const auto found = host::classify(directory, host_name, root);
    if (!found) continue;
    path->host = found->path;
    // An entry that leads outside the medium ends the search too: it is reported as not existing,
    // with escapes telling it apart from a free name.
    path->escapes = found->kind == host::Entry::Kind::escapes;
    path->exists = !path->escapes;
    path->is_directory = found->kind == host::Entry::Kind::directory;
    break;
  }
  return 0;
}

std::vector<DosFiles::ListedEntry> DosFiles::list_directory(const fs::path& host_dir,
                                                            const fs::path& root) const {
  std::vector<std::string> host_names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(host_dir, error)) {
    std::string host_name = entry.path().filename().string();
    if (dosname::is_valid(host_name)) host_names.push_back(std::move(host_name));
  }
  // The host gives names in no fixed order; sorting makes the choice between "README.TXT" and
  // "readme.txt" repeatable, here the capitals.
  std::sort(host_names.begin(), host_names.end());
  std::vector<ListedEntry> entries;
  for (const auto& host_name : host_names) {
    std::string name = dosname::upper(host_name);
    const bool seen = std::any_of(entries.begin(), entries.end(),
                                  [&](const ListedEntry& e) { return e.name == name; });
    if (seen) continue;  // two host names that differ only in case: the first counts
    const auto found = host::classify(host_dir, host_name, root);
    if (!found || found->kind == host::Entry::Kind::escapes) continue;
    entries.push_back({std::move(name), found->path, found->kind == host::Entry::Kind::directory});
  }
  // Sorted again because upper case changes the order: host names "C" and "b" sort that way round,
  // but as DOS names B comes before C.
  std::sort(entries.begin(), entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace emu
