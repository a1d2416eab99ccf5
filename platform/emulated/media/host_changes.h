// What other programs change in the kept host directories, as the kernel
// tells it. A directory's change time has a coarse tick: a file another
// program adds in the same tick as the medium's own creation, or as the
// listing's read, leaves it as it was. An event is never missed that way.
// Where events cannot be had (no instance, a watch refused), the caller
// keeps to the change times alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace emu {

class HostChanges {
 public:
  static constexpr int all = -1;  // to `stale` on a lost event: every directory

  HostChanges();
  ~HostChanges();
  HostChanges(const HostChanges&) = delete;
  HostChanges& operator=(const HostChanges&) = delete;

  // A watch on a directory's entries, or -1 where events are not to be had.
  int watch(const std::filesystem::path& dir);
  void unwatch(int watch);
  // The medium itself added (or removed) a name: its event is not the host's.
  void created(int watch, const std::string& name) { own(watch, true, name); }
  void removed(int watch, const std::string& name) { own(watch, false, name); }
  // Reads what is waiting, without blocking, and calls stale(watch) for each
  // directory another program changed (stale(all) when events were lost).
  void drain(const std::function<void(int)>& stale);

 private:
  struct Own {
    int watch;
    bool created;
    std::string name;
  };
  void own(int watch, bool created, const std::string& name);
  bool is_own(int watch, bool created, const std::string& name);

  int fd_ = -1;
  std::vector<Own> own_;  // since the last drain; a few at most
};

}  // namespace emu
