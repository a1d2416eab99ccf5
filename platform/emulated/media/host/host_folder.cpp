#include "media/host/host_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "dos/dos_names.h"
#include "media/host/host_entries.h"
#include "platform/pc.h"

namespace emu {

namespace fs = std::filesystem;

namespace {

constexpr const char* attribute_name = "user.DOSATTRIB";
constexpr uint8_t settable =
    DOS_ATTR_READ_ONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE;

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A file with other names may be one outside the folder: it is never
// changed through this one.
bool has_other_links(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1;
}

bool has_other_links(const fs::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1;
}

// Programs get the host's execute bits wherever they have read bits, so the
// host can start them.
void make_executable(int fd) {
  struct stat info {};
  if (fstat(fd, &info) == 0) fchmod(fd, info.st_mode | ((info.st_mode & 0444) >> 2));
}

class HostFile : public MediumFile {
 public:
  HostFile(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}
  ~HostFile() override { ::close(fd_); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  uint16_t read(uint32_t position, uint8_t* bytes, uint32_t count, uint32_t* done) override {
    uint32_t got = 0;
    while (got < count) {
      const ssize_t n = pread(fd_, bytes + got, count - got, off_t{position} + got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && got == 0) return host::dos_error(errno);
      if (n <= 0) break;  // the end, or an error after some bytes, which count
      got += static_cast<uint32_t>(n);
    }
    *done = got;
    return 0;
  }

  uint16_t write(uint32_t position, const uint8_t* bytes, uint32_t count,
                 uint32_t* done) override {
    uint32_t put = 0;
    while (put < count) {
      const ssize_t n = pwrite(fd_, bytes + put, count - put, off_t{position} + put);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == ENOSPC) break;  // a full disk writes what fits
      if (n < 0) {
        if (put == 0) return host::dos_error(errno);
        break;
      }
      put += static_cast<uint32_t>(n);
    }
    *done = put;
    return 0;
  }

  uint64_t size() const override {
    struct stat info {};
    return fstat(fd_, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
  }

  uint16_t resize(uint32_t size) override {
    return ftruncate(fd_, size) == 0 ? 0 : host::dos_error(errno);
  }

  void set_modified(std::time_t when) override {
    const timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    futimens(fd_, times);
  }

  const fs::path& where() const override { return path_; }

 private:
  int fd_;
  fs::path path_;
};

}  // namespace

HostFolder::HostFolder(const fs::path& root) : origin_(root) {
  std::error_code error;
  root_ = fs::canonical(root, error);
  if (error) root_ = fs::absolute(root);
}

HostFolder::~HostFolder() {
  for (const auto& [path, d] : directories_) changes_->unwatch(d.watch);
}

bool HostFolder::set_write_protected(bool protect) {
  write_protected_ = protect;
  return true;
}

bool HostFolder::present() {
  return fresh(root_, {}) != nullptr;
}

bool HostFolder::same_stamp(const Directory& d, const struct stat& info) {
  return d.inode == info.st_ino && d.device == info.st_dev &&
         same_time(d.modified, info.st_mtim) && same_time(d.changed, info.st_ctim);
}

void HostFolder::take_stamp(Directory& d, const struct stat& info) {
  d.inode = info.st_ino;
  d.device = info.st_dev;
  d.modified = info.st_mtim;
  d.changed = info.st_ctim;
}

// The kept listing of a host directory, read again when the host changed it.
HostFolder::Directory* HostFolder::fresh(const fs::path& host, const MediumPath& dir) {
  if (auto it = directories_.find(dir);
      it != directories_.end() && it->second.checked == call_ && it->second.host == host) {
    return &it->second;
  }
  if (drained_ != call_) {
    drained_ = call_;
    changes_->drain();
  }
  struct stat info {};
  if (stat(host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    forget(dir);
    return nullptr;
  }
  Directory& d = directories_[dir];
  d.checked = call_;
  if (d.host != host || changes_->changed_since(d.watch, d.drained) || !same_stamp(d, info)) {
    d.host = host;
    take_stamp(d, info);  // taken first: a change while reading shows next time
    watch(d);
    read_directory(d);
  }
  return &d;
}

// Watched from before the reading on, so no change after it goes unseen.
void HostFolder::watch(Directory& d) {
  const int old = d.watch;  // the same, or of a directory moved away or replaced
  d.watch = changes_->watch(d.host);
  changes_->unwatch(old);
  d.drained = changes_->drains();
}

void HostFolder::forget(const MediumPath& dir) {
  auto it = directories_.find(dir);
  if (it == directories_.end()) return;
  changes_->unwatch(it->second.watch);
  directories_.erase(it);
}

void HostFolder::read_directory(Directory& d) {
  ++directory_reads_;
  d.by_name.clear();
  d.shown_stale = true;
  std::vector<std::pair<std::string, unsigned char>> names;
  if (DIR* stream = opendir(d.host.c_str())) {
    while (const dirent* entry = readdir(stream)) {
      std::string name = entry->d_name;
      if (dosname::is_valid(name)) names.emplace_back(std::move(name), entry->d_type);
    }
    closedir(stream);
  }
  std::sort(names.begin(), names.end());
  for (const auto& [name, type] : names) {
    Candidate c{name, EntryKind::none, d.host / name};
    if (type == DT_REG) {
      c.kind = EntryKind::file;
    } else if (type == DT_DIR) {
      c.kind = EntryKind::directory;
    } else if (const auto found = host::classify(d.host, name, root_)) {
      c.kind = found->kind == host::Entry::Kind::file        ? EntryKind::file
               : found->kind == host::Entry::Kind::directory ? EntryKind::directory
                                                             : EntryKind::refused;
      c.path = found->path;
    } else {
      continue;  // gone, or neither file nor folder
    }
    d.by_name[dosname::upper(name)].push_back(std::move(c));
  }
}

// The host directory of a DOS directory, followed from the root.
HostFolder::Directory* HostFolder::directory(const MediumPath& dir) {
  Directory* d = fresh(root_, {});
  MediumPath walked;
  for (const std::string& part : dir) {
    if (d == nullptr) return nullptr;
    const Candidate* c = nullptr;
    if (auto it = d->by_name.find(part); it != d->by_name.end()) {
      for (const Candidate& each : it->second) {
        if (each.kind == EntryKind::file || each.kind == EntryKind::directory) {
          c = &each;
          break;
        }
      }
    }
    if (c == nullptr || c->kind != EntryKind::directory) return nullptr;
    walked.push_back(part);
    d = fresh(c->path, walked);
  }
  return d;
}

// The entry a DOS name stands for: the first host name of it that is a file
// or a folder, else one that is refused.
const HostFolder::Candidate* HostFolder::candidate(const MediumPath& dir,
                                                   const std::string& name) {
  Directory* d = directory(dir);
  if (d == nullptr) return nullptr;
  auto it = d->by_name.find(name);
  if (it == d->by_name.end()) return nullptr;
  for (const Candidate& c : it->second) {
    if (c.kind != EntryKind::refused) return &c;
  }
  return &it->second.front();
}

const std::vector<std::string>* HostFolder::list(const MediumPath& dir) {
  Directory* d = directory(dir);
  if (d == nullptr) return nullptr;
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

EntryInfo HostFolder::look_up(const MediumPath& dir, const std::string& name) {
  fs::path path;
  if (name.empty()) {
    const Directory* d = directory(dir);
    if (d == nullptr) return {};
    path = d->host;
  } else {
    const Candidate* c = candidate(dir, name);
    if (c == nullptr) return {};
    if (c->kind == EntryKind::refused) return {EntryKind::refused};
    path = c->path;
  }
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return {};
  EntryInfo entry;
  entry.kind = S_ISDIR(info.st_mode) ? EntryKind::directory : EntryKind::file;
  entry.size = entry.kind == EntryKind::directory ? 0 : static_cast<uint64_t>(info.st_size);
  entry.modified = info.st_mtime;
  entry.attributes = stored_attributes(path);
  if (entry.kind == EntryKind::directory) {
    entry.attributes &= static_cast<uint8_t>(~DOS_ATTR_READ_ONLY);
  } else if ((info.st_mode & S_IWUSR) == 0) {
    entry.attributes |= DOS_ATTR_READ_ONLY;
  }
  return entry;
}

// Enters the medium's own new entry in the kept listing, and takes the
// directory's new stamp, so the change needs no reading.
void HostFolder::entered(Directory& d, const std::string& name, EntryKind kind) {
  auto& candidates = d.by_name[name];
  Candidate c{name, kind, d.host / name};
  auto at = std::lower_bound(candidates.begin(), candidates.end(), c,
                             [](const Candidate& a, const Candidate& b) {
                               return a.host_name < b.host_name;
                             });
  if (at == candidates.end() || at->host_name != name) candidates.insert(at, std::move(c));
  d.shown_stale = true;
  changes_->created(d.watch, name);
  struct stat info {};
  if (stat(d.host.c_str(), &info) == 0) take_stamp(d, info);
}

uint16_t HostFolder::open(const MediumPath& dir, const std::string& name, OpenMode mode,
                          std::unique_ptr<MediumFile>* file) {
  Directory* d = directory(dir);
  if (d == nullptr) return DOS_ERR_PATH_NOT_FOUND;
  const Candidate* c = candidate(dir, name);
  const bool exists = c != nullptr && c->kind == EntryKind::file;
  if (mode != OpenMode::create && !exists) return DOS_ERR_FILE_NOT_FOUND;
  const fs::path path = exists ? c->path : d->host / name;
  int fd = -1;
  if (mode == OpenMode::create) {
    // A file with other names is replaced, not written through: the other
    // names keep what they held.
    const bool replaced = exists && has_other_links(path);
    if (replaced && ::unlink(path.c_str()) != 0) return host::dos_error(errno);
    if (replaced) changes_->removed(d->watch, name);
    const bool program = dosname::is_executable(name);
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, program ? 0777 : 0666);
    if (fd < 0) return host::dos_error(errno);
    if (ftruncate(fd, 0) != 0) {
      const int error = errno;
      ::close(fd);
      return host::dos_error(error);
    }
    if (program) make_executable(fd);
    if (!exists || replaced) entered(*d, name, EntryKind::file);
  } else {
    const int flags = mode == OpenMode::read ? O_RDONLY : mode == OpenMode::write ? O_WRONLY : O_RDWR;
    fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return host::dos_error(errno);
    if (mode != OpenMode::read && has_other_links(fd)) {
      ::close(fd);
      return DOS_ERR_ACCESS_DENIED;
    }
  }
  *file = std::make_unique<HostFile>(fd, path);
  return 0;
}

uint16_t HostFolder::make_dir(const MediumPath& dir, const std::string& name) {
  Directory* d = directory(dir);
  if (d == nullptr) return DOS_ERR_PATH_NOT_FOUND;
  if (::mkdir((d->host / name).c_str(), 0777) != 0) return host::dos_error(errno);
  entered(*d, name, EntryKind::directory);
  return 0;
}

fs::path HostFolder::where(const MediumPath& dir, const std::string& name) {
  if (const Candidate* c = candidate(dir, name)) return c->path;
  const Directory* d = directory(dir);
  fs::path path = d != nullptr ? d->host : root_;
  if (d == nullptr) {
    for (const std::string& part : dir) path /= part;
  }
  return name.empty() ? path : path / name;
}

// The stored attributes, or 0 when the file has none stored.
uint8_t HostFolder::stored_attributes(const fs::path& host) const {
  char text[32] = {};
  const ssize_t length = getxattr(host.c_str(), attribute_name, text, sizeof text - 1);
  if (length > 0) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    if (end != text) return static_cast<uint8_t>(value & settable);
  }
  auto it = attribute_fallback_.find(host);
  return it == attribute_fallback_.end() ? 0 : it->second;
}

uint16_t HostFolder::store_attributes(const fs::path& host, uint8_t attributes,
                                      bool is_directory) {
  attributes &= settable;
  if (is_directory) attributes &= static_cast<uint8_t>(~DOS_ATTR_READ_ONLY);
  char text[8];
  const int length = std::snprintf(text, sizeof text, "0x%02X", attributes);
  if (setxattr(host.c_str(), attribute_name, text, static_cast<size_t>(length), 0) == 0) {
    attribute_fallback_.erase(host);
  } else if (errno == ENOTSUP) {
    attribute_fallback_[host] = attributes;  // kept for this run only
  } else {
    return host::dos_error(errno);
  }
  if (is_directory) return 0;
  // Read-only mirrored to the host's write permission bits.
  struct stat info {};
  if (stat(host.c_str(), &info) != 0) return 0;
  const bool read_only = (attributes & DOS_ATTR_READ_ONLY) != 0;
  const mode_t mode = read_only ? (info.st_mode & ~mode_t{0222}) : (info.st_mode | S_IWUSR);
  if (mode != info.st_mode) chmod(host.c_str(), mode & 07777);
  return 0;
}

uint16_t HostFolder::set_attributes(const MediumPath& dir, const std::string& name,
                                    uint8_t attributes) {
  const Candidate* c = candidate(dir, name);
  if (c == nullptr || c->kind == EntryKind::refused) return DOS_ERR_FILE_NOT_FOUND;
  if (has_other_links(c->path)) return DOS_ERR_ACCESS_DENIED;
  return store_attributes(c->path, attributes, c->kind == EntryKind::directory);
}

}  // namespace emu
