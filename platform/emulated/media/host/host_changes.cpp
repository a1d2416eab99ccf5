/*
 * Tells users of a directory whether its entries may have changed since they last looked. One
 * inotify descriptor serves all watches, and drain() numbers its calls and stamps each changed
 * watch with the current number, which changed_since() compares with the number a caller
 * remembers. Changes the medium makes itself are announced through own() before the drain that
 * reads their events, so that they don't count as changes from outside.
 */
#include "media/host/host_changes.h"

#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>

namespace emu {

namespace {

// Entries coming and going, and the directory itself going. Writes and
// stamps of files (IN_MODIFY, IN_ATTRIB) leave the listing as it is.
constexpr uint32_t watched = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                             IN_MOVE_SELF | IN_ONLYDIR;

std::atomic<bool> always_watched{false};

// Change times in fine steps after a stat came with 6.13.
bool kernel_gives_fine_times() {
  // Worked out once per process: release 6.12 gives false, 6.13 and 7.0 give true, and a release
  // that can't be parsed gives false.
  static const bool fine = [] {
    utsname name{};
    int major = 0, minor = 0;
    return uname(&name) == 0 && std::sscanf(name.release, "%d.%d", &major, &minor) == 2 &&
           (major > 6 || (major == 6 && minor >= 13));
  }();
  return fine;
}

}  // namespace

bool HostChanges::times_tell_changes(const std::filesystem::path& dir) {
  if (always_watched || !kernel_gives_fine_times()) return false;
  struct statfs info {};
  if (statfs(dir.c_str(), &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
      return true;
    default:
      return false;
  }
}

void HostChanges::watch_always(bool always) {
  always_watched = always;
}

std::shared_ptr<HostChanges> HostChanges::shared() {
  // Held weakly, so the descriptor closes with its last user and a later call starts afresh.
  static std::weak_ptr<HostChanges> kept;
  std::shared_ptr<HostChanges> changes = kept.lock();
  if (!changes) {
    changes = std::make_shared<HostChanges>();
    kept = changes;
  }
  return changes;
}

HostChanges::HostChanges() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

HostChanges::~HostChanges() {
  if (fd_ >= 0) ::close(fd_);
}

int HostChanges::watch(const std::filesystem::path& dir) {
  // Inotify returns the same number for a directory already watched, hence the count of users:
  // each successful watch() needs one unwatch(), and the last one removes it.
  const int watch = fd_ < 0 ? -1 : inotify_add_watch(fd_, dir.c_str(), watched);
  if (watch >= 0) ++watches_[watch].users;
  return watch;
}

void HostChanges::unwatch(int watch) {
  auto it = watches_.find(watch);
  if (it == watches_.end() || --it->second.users > 0) return;
  watches_.erase(it);
  inotify_rm_watch(fd_, watch);  // fails harmlessly for a directory gone
}

bool HostChanges::changed_since(int watch, uint64_t drain) const {
  if (watch < 0) return false;
  auto it = watches_.find(watch);
  // A change stamped by drain 5 is news to a caller that remembers 4, but not to one that
  // remembers 5. Lost events count against every watch.
  return lost_ > drain || (it != watches_.end() && it->second.changed > drain);
}

void HostChanges::own(int watch, bool created, const std::string& name) {
  if (watch >= 0) own_.push_back({watch, created, name});
}

bool HostChanges::is_own(int watch, bool created, const std::string& name) {
  auto it = std::find_if(own_.begin(), own_.end(), [&](const Own& o) {
    return o.watch == watch && o.created == created && o.name == name;
  });
  if (it == own_.end()) return false;
  own_.erase(it);  // each of the medium's changes accounts for one event
  return true;
}

void HostChanges::drain() {
  ++drains_;
  if (fd_ < 0) return;
  alignas(inotify_event) char buffer[16384];
  // With a 16-byte header and names of up to 255 bytes this is 272, so a read of more than 16112
  // of the 16384 bytes may have left events behind and is repeated.
  constexpr size_t largest = sizeof(inotify_event) + NAME_MAX + 1;
  ssize_t length = 0;
  do {  // a read that leaves room for another event took all there was
    length = ::read(fd_, buffer, sizeof buffer);
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      const std::string name = event->len > 0 ? event->name : "";
      // The queue overflowed and the events dropped could belong to any directory, so all of them
      // count as changed.
      if (event->mask & IN_Q_OVERFLOW) {
        lost_ = drains_;
      } else if (!((event->mask & IN_CREATE) && is_own(event->wd, true, name)) &&
                 !((event->mask & IN_DELETE) && is_own(event->wd, false, name))) {
        // Events can still arrive for a watch already given up, which has no record here.
        if (auto it = watches_.find(event->wd); it != watches_.end()) it->second.changed = drains_;
      }
    }
  } while (length > 0 && static_cast<size_t>(length) > sizeof buffer - largest);
  // An announcement left over would cancel a later event of the same name that another program
  // caused.
  own_.clear();
}

}  // namespace emu
