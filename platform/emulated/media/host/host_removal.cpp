// Removing and renaming a host folder's entries. Each is done by its own
// host name on a descriptor of its directory opened beneath the root, so a
// link is removed or renamed itself and nothing outside the folder is ever
// touched; a name is never put where another program has just put one.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "media/host/host_entries.h"
#include "media/host/host_folder.h"
#include "platform/pc.h"

namespace emu {

namespace fs = std::filesystem;

namespace {

// renameat2(2) that never replaces an entry; where the file system lacks
// that, only when no entry of the new name is there just before.
int rename_no_replace(int from, const std::string& name, int to, const std::string& new_name) {
  if (renameat2(from, name.c_str(), to, new_name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat info {};
  if (fstatat(to, new_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return renameat(from, name.c_str(), to, new_name.c_str());
}

}  // namespace

uint16_t HostFolder::remove_entry(const MediumPath& dir, const std::string& name, bool directory) {
  if (uint16_t refused = hold_for_change()) return refused;
  const uint16_t missing = directory ? DOS_ERR_PATH_NOT_FOUND : DOS_ERR_FILE_NOT_FOUND;
  if (listing_.directory(dir) == nullptr) return DOS_ERR_PATH_NOT_FOUND;
  const HostListing::Candidate* c = listing_.candidate(dir, name);
  if (c == nullptr) return missing;
  if (c->kind != (directory ? EntryKind::directory : EntryKind::file)) return DOS_ERR_ACCESS_DENIED;
  const std::string host_name = c->host_name;
  const fs::path target = c->path;
  HostListing::Directory* d = listing_.directory(dir);
  const int parent = open_entry(d->host, O_PATH | O_DIRECTORY);
  if (parent < 0) return host::dos_error(errno);
  const int removed = unlinkat(parent, host_name.c_str(), directory ? AT_REMOVEDIR : 0);
  const int error = errno;
  ::close(parent);
  if (removed != 0 && directory && error == ENOTDIR) return DOS_ERR_ACCESS_DENIED;  // a link
  if (removed != 0) return error == ENOENT ? missing : host::dos_error(error);
  listing_.removed(*d, name, host_name);
  if (directory) listing_.forget_within(entry_path(dir, name));
  attributes_->removed(target);
  return 0;
}

uint16_t HostFolder::remove_file(const MediumPath& dir, const std::string& name) {
  return remove_entry(dir, name, false);
}

uint16_t HostFolder::remove_directory(const MediumPath& dir, const std::string& name) {
  // A directory with host entries that the drive does not show is not
  // empty: the kernel refuses it, and they stay.
  return remove_entry(dir, name, true);
}

uint16_t HostFolder::rename(const MediumPath& dir, const std::string& name,
                            const MediumPath& new_dir, const std::string& new_name) {
  if (uint16_t refused = hold_for_change()) return refused;
  if (listing_.directory(dir) == nullptr || listing_.directory(new_dir) == nullptr) {
    return DOS_ERR_PATH_NOT_FOUND;
  }
  const HostListing::Candidate* c = listing_.candidate(dir, name);
  if (c == nullptr) return DOS_ERR_FILE_NOT_FOUND;
  if (c->kind == EntryKind::refused) return DOS_ERR_ACCESS_DENIED;
  const EntryKind kind = c->kind;
  if (kind == EntryKind::directory && dir != new_dir) return DOS_ERR_ACCESS_DENIED;
  const std::string host_name = c->host_name;
  const fs::path target = c->path;
  if (listing_.candidate(new_dir, new_name) != nullptr) return DOS_ERR_ACCESS_DENIED;
  HostListing::Directory* from = listing_.directory(dir);
  HostListing::Directory* to = listing_.directory(new_dir);
  const bool link = target != from->host / host_name;  // a link that stays inside
  const int from_fd = open_entry(from->host, O_PATH | O_DIRECTORY);
  if (from_fd < 0) return host::dos_error(errno);
  const int to_fd = open_entry(to->host, O_PATH | O_DIRECTORY);
  if (to_fd < 0) {
    const int error = errno;
    ::close(from_fd);
    return host::dos_error(error);
  }
  const int renamed = rename_no_replace(from_fd, host_name, to_fd, new_name);
  const int error = errno;
  ::close(from_fd);
  ::close(to_fd);
  if (renamed != 0)
    return error == ENOENT ? uint16_t{DOS_ERR_FILE_NOT_FOUND} : host::dos_error(error);
  listing_.removed(*from, name, host_name);
  if (kind == EntryKind::directory) listing_.forget_within(entry_path(dir, name));
  if (link) {
    listing_.relist(*to);  // the new name leads where the link does: the listing tells it
  } else {
    listing_.entered(*to, new_name, kind);
  }
  if (link) {
    attributes_->reread(target);
  } else {
    attributes_->moved(target, to->host / new_name);
  }
  return 0;
}

// ---- the listing's side

void HostListing::removed(Directory& d, const std::string& name, const std::string& host_name) {
  d.probed.erase(name);
  if (auto it = d.by_name.find(name); it != d.by_name.end()) {
    std::erase_if(it->second, [&](const Candidate& c) { return c.host_name == host_name; });
    if (it->second.empty()) d.by_name.erase(it);
  }
  d.shown_stale = true;
  if (d.listed && changes_) changes_->removed(d.watch, host_name);
  struct stat info {};
  if (d.listed && stat_below(d.host, &info) == 0) take_stamp(d, info);
}

void HostListing::relist(Directory& d) {
  d.listed = false;
  d.by_name.clear();
  d.probed.clear();
  d.shown_stale = true;
}

void HostListing::forget_within(const MediumPath& dir) {
  for (auto it = directories_.lower_bound(dir); it != directories_.end();) {
    const MediumPath& kept = it->first;
    if (!is_within(kept, dir)) break;
    if (changes_) changes_->unwatch(it->second.watch);
    it = directories_.erase(it);
  }
}

}  // namespace emu
