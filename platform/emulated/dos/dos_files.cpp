/*
 * Keeps the table of emulated drives and turns DOS path strings into entries on their media. The
 * constructor fills the table from the configuration. A path then goes through resolve_parts,
 * which applies the current drive and directory, and map_to_host, which looks the names up on the
 * drive's current medium; a ResolvedPath carries the result between them. The private resolve
 * first lets go of files that media kept from closes, while resolve_kept leaves them for an open
 * to reuse. Each drive's scan count and changed flag, shared with find_first, decide when the
 * drive moves on to its next medium.
 */
#include "dos/dos_files.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "dos/dos_names.h"
#include "machine.h"
#include "media/fat/disk_image.h"
#include "media/fat/diskette_source.h"
#include "media/open_medium.h"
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
  // The loop runs one step past the end to close the last part. "A\B\" gives "A", "B" and "", and
  // an empty text gives one empty part.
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
  // A diskette drive given one image (or a diskette drive) reads it again
  // when it changes; every other drive's media are opened as given.
  std::map<char, std::vector<fs::path>> paths;
  std::map<char, fs::path> sources;
  for (const auto& [letter, roots] : machine.config().drives) {
    const char upper = upper_letter(letter);
    if (upper < 'C' && roots.size() == 1 && is_image_medium(roots[0])) {
      sources[upper] = roots[0];
    } else {
      paths[upper] = roots;
    }
  }
  for (auto& [letter, media] : open_media(paths)) drives_[letter].media = std::move(media);
  for (const auto& [letter, path] : sources) {
    Drive& d = drives_[letter];
    d.source = std::make_shared<DisketteSource>(path);
    d.media.push_back(d.source->medium());
  }
  // Media handed over ready-made join the same table. The letter must not have media from the
  // paths above, and an empty list leaves a drive that drive() reports as absent.
  for (const auto& [letter, media] : machine.config().media) {
    Drive& d = drives_[upper_letter(letter)];
    if (!d.media.empty()) throw std::invalid_argument("a drive is given twice");
    for (const auto& medium : media) {
      if (!medium) throw std::invalid_argument("a drive's medium is missing");
      d.media.push_back(medium);
    }
  }
  // Handles 0 to 4 start as devices, so the first file opened takes 5 while these stay in use.
  for (unsigned i = 0; i < 5; ++i) handles_[i].kind = Handle::Kind::device;
}

DosFiles::~DosFiles() = default;

void DosFiles::release_kept() {
  for (const auto& medium : keeping_) medium->release_kept();
  // With the list empty, file_handle has nothing to release until another close adds a medium.
  keeping_.clear();
}

void DosFiles::ready_media() {
  release_kept();
  for (auto& [letter, d] : drives_) {
    for (const auto& medium : d.media) medium->ready();
  }
}

void DosFiles::commit_media() {
  release_kept();
  for (auto& [letter, d] : drives_) {
    for (const auto& medium : d.media) medium->commit();
  }
}

const DosFiles::Drive* DosFiles::drive(char letter) const {
  auto it = drives_.find(upper_letter(letter));
  // A drive with no media counts as missing, so callers that get a pointer may index media by
  // current.
  return (it == drives_.end() || it->second.media.empty()) ? nullptr : &it->second;
}

DosFiles::Drive* DosFiles::drive(char letter) {
  // The cast to const selects the other overload; without it this method would call itself
  // endlessly.
  return const_cast<Drive*>(std::as_const(*this).drive(letter));
}

Medium* DosFiles::medium_of(char letter) const {
  const Drive* d = drive(letter);
  return d == nullptr ? nullptr : d->media[d->current].get();
}

bool DosFiles::write_protected(char letter) const {
  const Medium* m = medium_of(letter);
  return m != nullptr && m->write_protected();
}

std::string DosFiles::current_directory(char letter) const {
  const Drive* d = drive(letter);
  if (d == nullptr) throw std::invalid_argument("no such drive");
  std::string text;
  for (const auto& part : d->directory) text += "\\" + part;
  return text.empty() ? "\\" : text;
}

void DosFiles::insert_next_medium(char letter) {
  Drive* d = drive(letter);
  if (d == nullptr) throw std::invalid_argument("no such drive");
  release_kept();
  // The index wraps: with three media, 2 is followed by 0. A drive with a single medium keeps
  // index 0 but still loses its current directory and reports a change.
  d->current = (d->current + 1) % d->media.size();
  // This keeps the next find_first from moving on once more, past the medium just put in.
  d->changed = true;
  d->directory.clear();  // a new diskette starts at its root
  machine_.observers.medium_changed(upper_letter(letter), d->current);
}

void DosFiles::reread_if_changed(char letter, Drive& d) {
  // The source is asked last, and not before the drive's first scan, which uses the medium read by
  // the constructor.
  if (!d.source || d.scans == 0 || !d.source->reread_if_changed()) return;
  // Handles opened earlier hold their own shared pointer to the old medium, so it lives on until
  // they let go.
  d.media[0] = d.source->medium();
  d.directory.clear();
  machine_.observers.medium_changed(upper_letter(letter), 0);
}

std::string DosFiles::drive_contents(char letter) const {
  const Drive* d = drive(letter);
  return d != nullptr && d->source ? d->source->contents() : "";
}

size_t DosFiles::current_medium(char letter) const {
  const Drive* d = drive(letter);
  if (d == nullptr) throw std::invalid_argument("no such drive");
  return d->current;
}

size_t DosFiles::medium_at_next_scan(char letter) const {
  const Drive* d = drive(letter);
  if (d == nullptr) throw std::invalid_argument("no such drive");
  // This mirrors the choice in find_first without changing the drive: with two media and current
  // 1, a drive that moves on gives 0.
  return moves_on_at_next_scan(*d) ? (d->current + 1) % d->media.size() : d->current;
}

bool DosFiles::moves_on_at_next_scan(const Drive& d) {
  // Before the first scan the count is 0, so that scan sees the medium already in the drive.
  return d.media.size() > 1 && d.scans > 0 && !d.changed;
}

void DosFiles::set_write_protected(char letter, size_t medium, bool protect) {
  DosFiles::medium(letter, medium).set_write_protected(protect);
}

Medium& DosFiles::medium(char letter, size_t index) {
  Drive* d = drive(letter);
  if (d == nullptr || index >= d->media.size()) throw std::invalid_argument("no such medium");
  return *d->media[index];
}

unsigned DosFiles::open_file_count() const {
  return static_cast<unsigned>(std::count_if(handles_.begin(), handles_.end(), [](const Handle& h) {
    return h.kind == Handle::Kind::file;
  }));
}

// The services need no host path; those who ask for a resolution get it.
uint16_t DosFiles::resolve(std::string_view dos_path, PathUse use, ResolvedPath* out) const {
  if (uint16_t error = resolve_kept(dos_path, use, Lookup::whole, out)) return error;
  const bool whole_name = !out->name.empty() && !dosname::has_wildcards(out->name);
  // An empty or wildcard name names no single entry, so the medium is asked for the directory's
  // own place.
  out->host = medium_of(out->drive)->where(out->parts, whole_name ? out->name : "");
  return 0;
}

uint16_t DosFiles::resolve(std::string_view dos_path, PathUse use, Lookup lookup,
                           ResolvedPath* out) {
  // This comes before the lookup, so that the medium is not still holding a closed file when the
  // caller goes on to change names.
  release_kept();
  return resolve_kept(dos_path, use, lookup, out);
}

uint16_t DosFiles::resolve_kept(std::string_view dos_path, PathUse use, Lookup lookup,
                                ResolvedPath* out) const {
  // The work is done on a local copy, so *out stays untouched when an error is returned.
  ResolvedPath path;
  if (uint16_t error = resolve_parts(dos_path, use, &path)) return error;
  // This must follow resolve_parts, which has refused drives without media; medium_of could return
  // null before that.
  medium_of(path.drive)->next_call();
  if (uint16_t error = map_to_host(&path, lookup)) return error;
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
    // A path without a leading separator starts from the directory of the drive it names, not of
    // the current drive. With C: at \QZ5, "C:DATA" gives parts QZ5 and name DATA, and "C:..\DATA"
    // gives no parts and name DATA.
    parts = d->directory;
  }
  const auto raw = split_parts(text);
  // All parts but the last must be directories; the last is handled below, since it may be a new
  // name or a pattern.
  for (size_t i = 0; i + 1 < raw.size(); ++i) {
    if (step(parts, raw[i])) continue;
    const std::string part = dosname::upper(raw[i]);
    if (!dosname::is_valid(part) || dosname::is_device(part)) return DOS_ERR_PATH_NOT_FOUND;
    parts.push_back(part);
  }
  std::string name = raw.empty() ? "" : dosname::upper(raw.back());
  // A final "." or ".." has already been applied to the parts, so the path now names a directory
  // and has no name of its own.
  if (step(parts, name)) name.clear();
  if (!name.empty()) {
    if (!dosname::is_valid(name, use == PathUse::pattern)) return DOS_ERR_PATH_NOT_FOUND;
    if (dosname::is_device(name)) {
      return use == PathUse::pattern ? DOS_ERR_FILE_NOT_FOUND : DOS_ERR_ACCESS_DENIED;
    }
  }
  out->drive = letter;
  out->parts = std::move(parts);
  out->name = std::move(name);
  return 0;
}

// Looks the names up on the drive's current medium; a medium never shows
// anything outside itself. The directory is asked first: a medium that has
// just found it can tell it is present without asking its storage again.
uint16_t DosFiles::map_to_host(ResolvedPath* path, Lookup lookup) const {
  Medium* medium = medium_of(path->drive);
  if (!medium->has_directory(path->parts) || !medium->present()) return DOS_ERR_PATH_NOT_FOUND;
  path->exists = true;
  path->is_directory = true;
  // For an empty name or a pattern the flags describe the directory itself, so success here does
  // not mean that a pattern matches anything.
  if (path->name.empty() || dosname::has_wildcards(path->name)) return 0;
  // Asking for the kind alone leaves the entry's other fields at their defaults; callers must not
  // rely on its size, attributes or time.
  if (lookup == Lookup::kind) {
    path->entry.kind = medium->kind_of(path->parts, path->name);
  } else {
    path->entry = medium->look_up(path->parts, path->name);
  }
  path->escapes = path->entry.kind == EntryKind::refused;
  // A name that is not there still returns 0 with exists false, because create and make_dir need
  // the path of something new. Callers must test the flags themselves.
  path->exists = path->entry.kind == EntryKind::file || path->entry.kind == EntryKind::directory;
  path->is_directory = path->entry.kind == EntryKind::directory;
  return 0;
}

}  // namespace emu
