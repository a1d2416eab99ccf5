// What other programs change in the kept host directories, as the kernel
// tells it. A directory's change time has a coarse tick: a file another
// program adds in the same tick as the medium's own creation, or as the
// listing's read, leaves it as it was. An event is never missed that way.
// Where events cannot be had (no instance, a watch refused), the caller
// keeps to the change times alone.
//
// One instance serves all the folders of a process: closing an instance
// that held watches waits for the kernel's grace period, 12 to 23 ms on a
// busy machine, which would be paid again for every drive. Where the
// file system gives a change after any stat a change time of its own
// (kernels from 6.13 on ext4, XFS, Btrfs and tmpfs), the change times tell
// every change, and no watch is needed at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace emu {

class HostChanges {
 public:
  static std::shared_ptr<HostChanges> shared();

  // Whether a directory's change times alone tell every change made after
  // they were read; else it is to be watched.
  static bool times_tell_changes(const std::filesystem::path& dir);
  // Watch every directory all the same (for tests of the events' way).
  static void watch_always(bool always);

  HostChanges();
  ~HostChanges();
  HostChanges(const HostChanges&) = delete;
  HostChanges& operator=(const HostChanges&) = delete;

  // A watch on a directory's entries, or -1 where events are not to be had;
  // each watch given is given back with unwatch.
  int watch(const std::filesystem::path& dir);
  void unwatch(int watch);
  // The medium itself added (or removed) a name: its event is not the host's.
  void created(int watch, const std::string& name) { own(watch, true, name); }
  void removed(int watch, const std::string& name) { own(watch, false, name); }
  // Reads what is waiting, without blocking.
  void drain();
  // Drains are counted; a listing read after drain N is stale when another
  // program changed its directory in a later one, or events were lost.
  uint64_t drains() const { return drains_; }
  bool changed_since(int watch, uint64_t drain) const;

 private:
  struct Own {
    int watch;
    bool created;
    std::string name;
  };
  struct Watch {
    unsigned users = 0;
    uint64_t changed = 0;  // the drain that last told of another program's change
  };
  void own(int watch, bool created, const std::string& name);
  bool is_own(int watch, bool created, const std::string& name);

  int fd_ = -1;
  std::unordered_map<int, Watch> watches_;
  std::vector<Own> own_;  // since the last drain; a few at most
  uint64_t drains_ = 0;
  uint64_t lost_ = 0;  // the drain that last told of lost events
};

}  // namespace emu
