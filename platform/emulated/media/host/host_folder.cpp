#include "media/host/host_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "dos/dos_names.h"
#include "media/host/host_entries.h"
#include "media/host/host_paths.h"
#include "platform/pc.h"

namespace emu {

namespace fs = std::filesystem;

namespace {

// A file with other names may be one outside the folder: it is never
// changed through this one. Asked of what was opened, so a link made after
// any look by name still counts.
bool has_other_links(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_nlink > 1;
}

// Opened without waiting, should a FIFO have been put in a file's place;
// anything but a regular file is then refused, and a regular file's reads
// and writes do not heed the flag.
constexpr int opening = O_NONBLOCK;

// The host access of an open.
int access_of(OpenMode mode) {
  return mode == OpenMode::read ? O_RDONLY : mode == OpenMode::write ? O_WRONLY : O_RDWR;
}

// statx(2) of a descriptor as a stat, with the file's attribute flags.
int stat_open(int fd, struct stat* info, uint64_t* flags) {
  struct statx x {};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &x) != 0) return -1;
  *info = host::stat_of(x);
  *flags = x.stx_attributes & x.stx_attributes_mask;
  return 0;
}

// Whether a kept descriptor of a file serves an open of it with access as
// a new open would succeed, with info its stat now. The type of what it
// holds never changes. The kernel's permission check would grant the
// access by the owner's bits alone to a file this process owns (no access
// list entry weighs for the owner); an immutable or append-only file
// refuses writing at its open. Any other case goes to a new open, which
// tells what it tells today.
bool opens_again(int fd, int access, struct stat* info) {
  static const uid_t self = geteuid();
  uint64_t flags = 0;
  if (stat_open(fd, info, &flags) != 0 || !S_ISREG(info->st_mode) || info->st_uid != self) {
    return false;
  }
  if (access != O_WRONLY && (info->st_mode & S_IRUSR) == 0) return false;
  return access == O_RDONLY || ((info->st_mode & S_IWUSR) != 0 &&
                                (flags & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) == 0);
}

// Programs get the host's execute bits wherever they have read bits, so the
// host can start them.
void make_executable(int fd, const struct stat& info) {
  fchmod(fd, info.st_mode | ((info.st_mode & 0444) >> 2));
}

}  // namespace

HostFolder::HostFolder(const fs::path& root, Use use)
    : origin_(root),
      use_(use),
      listing_(root),
      attributes_(std::make_shared<HostAttributes>()) {}

void HostFolder::next_call() {
  listing_.next_call();
  if (kept_.file && kept_.closed_in + 1 < listing_.call()) kept_ = {};  // another call came
}

void HostFolder::closed(std::unique_ptr<MediumFile> file) {
  kept_ = {};
  auto* own = dynamic_cast<HostFile*>(file.get());
  if (own == nullptr || own->reuse().access < 0) return;
  file.release();
  kept_.file.reset(own);
  kept_.closed_in = listing_.call();
}

// The descriptor DOS closed in the call before, when this open names its
// file and it serves as a new open would; -1 when not, and it is closed.
// Its directory's stamp, unchanged since the open, tells that the name
// still stands for the file it holds: another program's rename over it,
// removal or new link there all move it. (A mount made over the file
// itself is not seen; it needs the host's privilege, and what is served
// is still the folder's own file, as a mount made a moment later would
// leave it.)
int HostFolder::reopened(Kept kept, const HostListing::Directory& d, const fs::path& path,
                         int access, struct stat* info) {
  if (!kept.file || kept.closed_in + 1 != listing_.call() || kept.file->where() != path) return -1;
  const HostFile::Reuse& was = kept.file->reuse();
  if ((was.access != O_RDWR && was.access != access) || !listing_.stamp_tells_entries(d) ||
      !(was.directory == HostListing::stamp_of(d))) {
    return -1;
  }
  const int fd = kept.file->release();
  if (!opens_again(fd, access, info)) {
    ::close(fd);
    return -1;
  }
  ++reopened_;
  return fd;
}

bool HostFolder::set_write_protected(bool protect) {
  write_protected_ = protect;
  return true;
}

bool HostFolder::present() {
  return listing_.found_in_this_call() || listing_.directory({}) != nullptr;
}

void HostFolder::ready(Use use) {
  use_ = use;
  std::error_code error;
  if (!fs::is_directory(listing_.root(), error)) return;
  const std::string folder = "the folder " + listing_.root().string();
  const std::string why =
      use_ == Use::reads ? lock_.take(listing_.root(), true) : lock_.free(listing_.root());
  if (!why.empty()) throw DiskImageError(folder + " " + why);
  // Readable, or it would show as a diskette with nothing on it.
  next_call();
  if (listing_.directory({}) == nullptr) return;
  const int fd = host::open_beneath(listing_.root_fd(), {}, O_RDONLY | O_DIRECTORY);
  if (fd < 0) throw DiskImageError(folder + " cannot be listed: " + std::strerror(errno));
  ::close(fd);
}

void HostFolder::commit() {
  if (!in_use_.empty()) throw ImageWriteError(in_use_ + ": nothing was changed in it");
  if (!failure().empty()) throw ImageWriteError(failure());
}

// The run's first change takes the folder for the run alone.
uint16_t HostFolder::hold_for_change() {
  if (!in_use_.empty()) return DOS_ERR_ACCESS_DENIED;
  const std::string why = lock_.take(listing_.root(), false);
  if (why.empty()) return 0;
  in_use_ = "the folder " + listing_.root().string() + " " + why;
  return DOS_ERR_ACCESS_DENIED;
}

// An entry by its canonical path, opened beneath the root.
int HostFolder::open_entry(const fs::path& path, int flags, unsigned mode) const {
  if (listing_.root_fd() < 0) {
    errno = ENOENT;
    return -1;
  }
  return host::open_beneath(listing_.root_fd(), host::below(listing_.root(), path), flags, mode);
}

const std::vector<std::string>* HostFolder::list(const MediumPath& dir) {
  return listing_.shown(dir);
}

EntryInfo HostFolder::look_up(const MediumPath& dir, const std::string& name) {
  const fs::path* path = nullptr;
  if (name.empty()) {
    const HostListing::Directory* d = listing_.directory(dir);
    if (d == nullptr) return {};
    path = &d->host;
  } else {
    const HostListing::Candidate* c = listing_.candidate(dir, name);
    if (c == nullptr) return {};
    if (c->kind == EntryKind::refused) return {EntryKind::refused};
    path = &c->path;
  }
  struct stat info {};
  if (listing_.stat_below(*path, &info) != 0 || !(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode))) {
    return {};  // gone, or replaced since the listing was read
  }
  EntryInfo entry;
  entry.kind = S_ISDIR(info.st_mode) ? EntryKind::directory : EntryKind::file;
  entry.size = entry.kind == EntryKind::directory ? 0 : static_cast<uint64_t>(info.st_size);
  entry.modified = info.st_mtime;
  entry.attributes = attributes_->shown(*path, info);
  return entry;
}

EntryKind HostFolder::kind_of(const MediumPath& dir, const std::string& name) {
  if (name.empty())
    return listing_.directory(dir) != nullptr ? EntryKind::directory : EntryKind::none;
  const HostListing::Candidate* c = listing_.candidate(dir, name);
  return c == nullptr ? EntryKind::none : c->kind;
}

// Makes the file, or keeps it and cuts it to nothing. A file with other
// names is replaced, not written through: the other names keep what they
// held. Nothing is cut before the opened file is known to be the drive's.
// info is the file's stat as it is now, or st_mode 0 when it was changed
// after the stat was taken.
uint16_t HostFolder::create(HostListing::Directory& d, const std::string& name,
                            const HostListing::Candidate* existing, int* fd, struct stat* info) {
  const fs::path path = existing != nullptr ? existing->path : d.host / name;
  const bool program = dosname::is_executable(name);
  bool replaced = false;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int opened = open_entry(path, O_RDWR | O_CREAT | opening, program ? 0777 : 0666);
    if (opened < 0) return host::dos_error(errno);
    if (fstat(opened, info) != 0 || !S_ISREG(info->st_mode)) {
      ::close(opened);
      return DOS_ERR_ACCESS_DENIED;
    }
    if (has_other_links(*info)) {
      ::close(opened);
      const int parent = open_entry(path.parent_path(), O_PATH | O_DIRECTORY);
      if (parent < 0) return host::dos_error(errno);
      if (path.parent_path() == d.host) listing_.removing(d, path.filename().string());
      const int removed = unlinkat(parent, path.filename().c_str(), 0);
      const int error = errno;
      ::close(parent);
      if (removed != 0 && error != ENOENT) return host::dos_error(error);
      replaced = true;
      continue;  // made anew; another link made meanwhile is met again
    }
    const bool cut = info->st_size != 0;
    if (cut && ftruncate(opened, 0) != 0) {
      const int error = errno;
      ::close(opened);
      return host::dos_error(error);
    }
    if (program) make_executable(opened, *info);
    if (cut || program) info->st_mode = 0;
    if (existing == nullptr || replaced) listing_.entered(d, name, EntryKind::file);
    *fd = opened;
    return 0;
  }
  return DOS_ERR_ACCESS_DENIED;
}

uint16_t HostFolder::open(const MediumPath& dir, const std::string& name, OpenMode mode,
                          std::unique_ptr<MediumFile>* file) {
  Kept kept = std::exchange(kept_, {});  // closed at the end, unless served
  if (mode != OpenMode::read) {
    if (uint16_t refused = hold_for_change()) return refused;
  }
  HostListing::Directory* d = listing_.directory(dir);
  if (d == nullptr) return DOS_ERR_PATH_NOT_FOUND;
  const HostListing::Candidate* c = listing_.candidate(dir, name);
  const bool exists = c != nullptr && c->kind == EntryKind::file;
  if (mode != OpenMode::create && !exists) return DOS_ERR_FILE_NOT_FOUND;
  fs::path path = exists ? c->path : d->host / name;
  int fd = -1;
  struct stat info {};
  if (mode == OpenMode::create) {
    if (uint16_t error = create(*d, name, exists ? c : nullptr, &fd, &info)) return error;
  } else {
    fd = reopened(std::move(kept), *d, path, access_of(mode), &info);
    if (fd < 0) {
      fd = open_entry(path, access_of(mode) | opening);
      if (fd < 0) return host::dos_error(errno);
      if (fstat(fd, &info) != 0) info.st_mode = 0;
    }
    if (!S_ISREG(info.st_mode) || (mode != OpenMode::read && has_other_links(info))) {
      ::close(fd);
      return DOS_ERR_ACCESS_DENIED;
    }
  }
  const bool reusable = listing_.stamp_tells_entries(*d) && path.parent_path() == d->host;
  auto opened = std::make_unique<HostFile>(fd, std::move(path), attributes_, listing_.calls(),
                                           info.st_mode != 0 ? &info : nullptr);
  if (reusable) opened->set_reuse({access_of(mode), HostListing::stamp_of(*d)});
  *file = std::move(opened);
  return 0;
}

uint16_t HostFolder::make_dir(const MediumPath& dir, const std::string& name) {
  if (uint16_t refused = hold_for_change()) return refused;
  HostListing::Directory* d = listing_.directory(dir);
  if (d == nullptr) return DOS_ERR_PATH_NOT_FOUND;
  const int parent = open_entry(d->host, O_PATH | O_DIRECTORY);
  if (parent < 0) return host::dos_error(errno);
  const int made = mkdirat(parent, name.c_str(), 0777);
  const int error = errno;
  ::close(parent);
  if (made != 0) return host::dos_error(error);
  listing_.entered(*d, name, EntryKind::directory);
  return 0;
}

fs::path HostFolder::where(const MediumPath& dir, const std::string& name) {
  if (const HostListing::Candidate* c = listing_.candidate(dir, name)) return c->path;
  const HostListing::Directory* d = listing_.directory(dir);
  fs::path path = d != nullptr ? d->host : listing_.root();
  if (d == nullptr) {
    for (const std::string& part : dir) path /= part;
  }
  return name.empty() ? path : path / name;
}

uint16_t HostFolder::set_attributes(const MediumPath& dir, const std::string& name,
                                    uint8_t attributes) {
  if (uint16_t refused = hold_for_change()) return refused;
  const HostListing::Candidate* c = listing_.candidate(dir, name);
  if (c == nullptr || c->kind == EntryKind::refused) return DOS_ERR_FILE_NOT_FOUND;
  const bool is_directory = c->kind == EntryKind::directory;
  const int fd = open_entry(c->path, is_directory ? O_RDONLY | O_DIRECTORY : O_RDONLY | opening);
  if (fd < 0) return host::dos_error(errno);
  struct stat info {};
  uint16_t error = DOS_ERR_ACCESS_DENIED;
  if (fstat(fd, &info) == 0 && (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) &&
      !has_other_links(info)) {
    error = attributes_->store(fd, c->path, attributes, info);
  }
  ::close(fd);
  return error;
}

}  // namespace emu
