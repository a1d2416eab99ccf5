#include "media/host/host_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos/dos_names.h"
#include "media/host/host_entries.h"
#include "media/host/host_paths.h"

namespace emu {

namespace fs = std::filesystem;

namespace {

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

struct DirCloser {
  void operator()(DIR* stream) const { closedir(stream); }
};

// statx(2) as a stat, with the mount the entry is on (0 where the host does
// not tell it).
int stat_on_mount(int at, const char* path, int flags, struct stat* info, uint64_t* mount) {
  struct statx x {};
  if (statx(at, path, flags, STATX_BASIC_STATS | STATX_MNT_ID, &x) != 0) return -1;
  *info = host::stat_of(x);
  *mount = (x.stx_mask & STATX_MNT_ID) != 0 ? x.stx_mnt_id : 0;
  return 0;
}

}  // namespace

HostListing::HostListing(const fs::path& root) {
  std::error_code error;
  root_ = fs::canonical(root, error);
  if (error) root_ = fs::absolute(root).lexically_normal();
}

HostListing::~HostListing() {
  if (changes_) {
    for (const auto& [path, d] : directories_) changes_->unwatch(d.watch);
  }
  if (root_fd_ >= 0) ::close(root_fd_);
}

int HostListing::stat_below(const fs::path& path, struct stat* info) const {
  const fs::path relative = root_fd_ < 0 ? path : host::below(root_, path);
  if (relative.is_absolute()) return lstat(path.c_str(), info);
  if (relative.empty()) return fstat(root_fd_, info);
  return fstatat(root_fd_, relative.c_str(), info, AT_SYMLINK_NOFOLLOW);
}

bool HostListing::Stamp::operator==(const Stamp& other) const {
  return inode == other.inode && device == other.device && same_time(modified, other.modified) &&
         same_time(changed, other.changed);
}

bool HostListing::same_stamp(const Directory& d, const struct stat& info) {
  return stamp_of(d) == Stamp{info.st_ino, info.st_dev, info.st_mtim, info.st_ctim};
}

void HostListing::take_stamp(Directory& d, const struct stat& info) {
  d.inode = info.st_ino;
  d.device = info.st_dev;
  d.modified = info.st_mtim;
  d.changed = info.st_ctim;
}

// The root's descriptor, opened again when the folder there is another one
// (a diskette swapped by hand).
bool HostListing::open_root(const struct stat& info) {
  if (root_fd_ >= 0 && root_inode_ == info.st_ino && root_device_ == info.st_dev) return true;
  if (root_fd_ >= 0) ::close(root_fd_);
  root_fd_ = ::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat opened {};
  if (root_fd_ < 0 || fstat(root_fd_, &opened) != 0) return false;
  root_inode_ = opened.st_ino;
  root_device_ = opened.st_dev;
  return true;
}

// With watches on it and on its parent, and no event on either since their
// readings, a directory is what it was: only an event could tell a change
// of its entries, or of the parent's entry that leads to it.
bool HostListing::unchanged_by_events(const Directory& d, const fs::path& host,
                                      const Directory* parent) const {
  return changes_ && parent != nullptr && d.host == host && d.listed && d.watch >= 0 &&
         parent->listed && parent->watch >= 0 && parent->read_in != call() &&
         !changes_->changed_since(d.watch, d.drained) &&
         !changes_->changed_since(parent->watch, parent->drained);
}

// The kept directory, its listing read again when the host changed it.
// known is the directory's stat when the caller has just taken it.
HostListing::Directory* HostListing::fresh(const fs::path& host, const MediumPath& dir,
                                           const Directory* parent, const struct stat* known) {
  auto it = directories_.find(dir);
  if (it != directories_.end() && it->second.checked == call() && it->second.host == host) {
    return &it->second;
  }
  if (changes_ && drained_ != call()) {
    drained_ = call();
    changes_->drain();
  }
  if (it != directories_.end() && unchanged_by_events(it->second, host, parent)) {
    it->second.checked = call();
    return &it->second;
  }
  // The root is what the user named; below it, canonical paths hold no link.
  // Right below the root, the mount is kept for the shorter check.
  struct stat info {};
  uint64_t mount = 0;
  if (known != nullptr) {
    info = *known;
  } else if (dir.size() == 1 && root_fd_ >= 0 && host.parent_path() == root_) {
    if (stat_on_mount(root_fd_, host.filename().c_str(), AT_SYMLINK_NOFOLLOW, &info, &mount) != 0) {
      info.st_mode = 0;
    }
  } else if ((dir.empty() ? stat(host.c_str(), &info) : stat_below(host, &info)) != 0) {
    info.st_mode = 0;
  }
  if (!S_ISDIR(info.st_mode) || (dir.empty() && !open_root(info))) {
    forget(dir);
    return nullptr;
  }
  Directory& d = directories_[dir];
  d.checked = call();
  d.mount = mount;
  const bool moved = d.host != host;
  if (moved) {
    d.host = host;
    d.below_root = dir.size() == 1 && host == root_ / dir.front();
  }
  if (d.listed && (moved || (changes_ && changes_->changed_since(d.watch, d.drained)) ||
                   !same_stamp(d, info))) {
    take_stamp(d, info);  // taken first: a change while reading shows next time
    watch(d);
    read_directory(d);
  }
  return &d;
}

void HostListing::list(Directory& d) {
  if (d.listed) return;
  struct stat info {};
  if (stat_below(d.host, &info) == 0) take_stamp(d, info);
  d.listed = true;
  watch(d);
  read_directory(d);
}

// Watched from before the reading on, so no change after it goes unseen;
// unless the change times alone tell every change.
void HostListing::watch(Directory& d) {
  d.fine_times = HostChanges::times_tell_changes(d.host);
  if (d.fine_times) {
    if (changes_) changes_->unwatch(d.watch);
    d.watch = -1;
    return;
  }
  if (!changes_) changes_ = HostChanges::shared();
  const int old = d.watch;  // the same, or of a directory moved away or replaced
  d.watch = changes_->watch(d.host);
  changes_->unwatch(old);
  d.drained = changes_->drains();
}

void HostListing::forget(const MediumPath& dir) {
  auto it = directories_.find(dir);
  if (it == directories_.end()) return;
  if (changes_) changes_->unwatch(it->second.watch);
  directories_.erase(it);
}

// What a host name of a listing is: a file, a folder, a link refused, or
// nothing the drive shows (false).
bool HostListing::classified(const Directory& d, const std::string& name, unsigned char type,
                             Candidate* c) const {
  *c = Candidate{name, EntryKind::none, d.host / name};
  if (type == DT_REG || type == DT_DIR) {
    c->kind = type == DT_REG ? EntryKind::file : EntryKind::directory;
    return true;
  }
  const auto entry = host::classify(d.host, name, root_);
  if (!entry) return false;  // gone, or neither file nor folder
  c->kind = entry->kind == host::Entry::Kind::file        ? EntryKind::file
            : entry->kind == host::Entry::Kind::directory ? EntryKind::directory
                                                          : EntryKind::refused;
  c->path = entry->path;
  return true;
}

void HostListing::unlisted(const Directory& d, int error) {
  if (failure_.empty()) {
    failure_ = "the folder " + d.host.string() + " cannot be listed: " + std::strerror(error);
  }
}

void HostListing::read_directory(Directory& d) {
  ++reads_;
  d.read_in = call();
  d.by_name.clear();
  d.shown_stale = true;
  const int fd = host::open_beneath(root_fd_, host::below(root_, d.host), O_RDONLY | O_DIRECTORY);
  std::unique_ptr<DIR, DirCloser> stream(fd < 0 ? nullptr : fdopendir(fd));
  if (!stream) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    d.listed = false;  // tried again at the next need
    unlisted(d, error);
    return;
  }
  std::vector<std::pair<std::string, unsigned char>> names;
  errno = 0;
  while (const dirent* entry = readdir(stream.get())) {
    std::string name = entry->d_name;
    if (dosname::is_valid(name)) names.emplace_back(std::move(name), entry->d_type);
  }
  if (errno != 0) unlisted(d, errno);
  std::sort(names.begin(), names.end());
  for (const auto& [name, type] : names) {
    Candidate c;
    if (classified(d, name, type, &c)) d.by_name[dosname::upper(name)].push_back(std::move(c));
  }
}

const HostListing::Candidate* HostListing::find(Directory& d, const std::string& name) {
  constexpr unsigned probes_before_listing = 32;
  if (!d.listed && ++d.probes > probes_before_listing) list(d);
  if (!d.listed) {
    if (d.probed_in != call()) {
      d.probed.clear();
      d.probed_in = call();
    }
    if (auto it = d.probed.find(name); it != d.probed.end()) return &it->second.candidate;
    struct stat info {};
    const fs::path path = d.host / name;
    if (dosname::is_valid(name) && stat_below(path, &info) == 0 &&
        (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
      const EntryKind kind = S_ISDIR(info.st_mode) ? EntryKind::directory : EntryKind::file;
      return &(d.probed[name] = {Candidate{name, kind, path}, info}).candidate;
    }
    list(d);  // another spelling, a link, or none: only the listing tells
  }
  auto it = d.by_name.find(name);
  if (it == d.by_name.end()) return nullptr;
  for (const Candidate& c : it->second) {
    if (c.kind != EntryKind::refused) return &c;
  }
  return &it->second.front();
}

// The kept directory right below the root named name in capitals, when one
// stat of its host path finds it as it was; nullptr when that does not tell.
HostListing::Directory* HostListing::unchanged_below_root(const std::string& name) {
  auto it = directories_.find(MediumPath{name});
  if (it == directories_.end() || root_fd_ < 0) return nullptr;
  Directory& d = it->second;
  if (!d.listed || !d.fine_times || d.mount == 0 || !d.below_root) return nullptr;
  if (d.checked == call()) return &d;
  struct stat info {};
  uint64_t mount = 0;
  if (stat_on_mount(AT_FDCWD, d.host.c_str(), AT_SYMLINK_NOFOLLOW, &info, &mount) != 0 ||
      mount != d.mount || !S_ISDIR(info.st_mode) || !same_stamp(d, info)) {
    return nullptr;  // the whole walk tells what changed
  }
  d.checked = call();
  return &d;
}

HostListing::Directory* HostListing::directory(const MediumPath& dir) {
  Directory* d = dir.empty() ? nullptr : unchanged_below_root(dir.front());
  const size_t from = d != nullptr ? 1 : 0;
  if (d == nullptr) d = fresh(root_, {}, nullptr, nullptr);
  MediumPath walked(dir.begin(), dir.begin() + static_cast<std::ptrdiff_t>(from));
  for (size_t i = from; i < dir.size(); ++i) {
    const std::string& part = dir[i];
    if (d == nullptr) return nullptr;
    const Candidate* c = find(*d, part);
    if (c == nullptr || c->kind != EntryKind::directory) return nullptr;
    const struct stat* known = nullptr;
    if (auto it = d->probed.find(part); !d->listed && it != d->probed.end()) {
      known = &it->second.info;
    }
    walked.push_back(part);
    d = fresh(c->path, walked, d, known);
  }
  if (d != nullptr) found_in_ = call();
  return d;
}

const HostListing::Candidate* HostListing::candidate(const MediumPath& dir,
                                                     const std::string& name) {
  Directory* d = directory(dir);
  return d == nullptr ? nullptr : find(*d, name);
}

const std::vector<std::string>* HostListing::shown(const MediumPath& dir) {
  Directory* d = directory(dir);
  if (d == nullptr) return nullptr;
  list(*d);
  if (d->shown_stale) {
    d->shown.clear();
    for (const auto& [name, candidates] : d->by_name) {
      const bool followed = std::any_of(candidates.begin(), candidates.end(), [](const auto& c) {
        return c.kind == EntryKind::file || c.kind == EntryKind::directory;
      });
      if (followed) d->shown.push_back(name);
    }
    std::sort(d->shown.begin(), d->shown.end());
    d->shown_stale = false;
  }
  return &d->shown;
}

// Enters the medium's own new entry, and takes the directory's new stamp,
// so the change needs no reading.
void HostListing::entered(Directory& d, const std::string& name, EntryKind kind) {
  Candidate c{name, kind, d.host / name};
  d.probed.erase(name);  // looked at again when next wanted
  if (!d.listed) return;
  auto& candidates = d.by_name[name];
  auto at = std::lower_bound(
      candidates.begin(), candidates.end(), c,
      [](const Candidate& a, const Candidate& b) { return a.host_name < b.host_name; });
  if (at == candidates.end() || at->host_name != name) candidates.insert(at, std::move(c));
  d.shown_stale = true;
  if (changes_) changes_->created(d.watch, name);
  struct stat info {};
  if (stat_below(d.host, &info) == 0) take_stamp(d, info);
}

void HostListing::removing(Directory& d, const std::string& name) {
  d.probed.erase(name);
  if (d.listed && changes_) changes_->removed(d.watch, name);
}

}  // namespace emu
