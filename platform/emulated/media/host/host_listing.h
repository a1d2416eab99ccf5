// The kept listings of a host folder's directories: which host entry each
// DOS name stands for. A DOS name shows a host entry whose name is a valid
// 8.3 name in any case (of two that differ only in case, the first in byte
// order); links are followed only as far as they stay inside the folder.
//
// A directory is listed only when a name is wanted that is not there in
// capitals, or its names are: the capitals spelling is the first in byte
// order of all its spellings, so one stat finds it. A listing, once read,
// is kept with the directory's identity and change times: the first use in
// each DOS call checks those with one stat, and with the host's change
// events where the times are too coarse to tell a change in the same clock
// tick (host_changes.h), and reads the listing again when the host changed
// it (a diskette swapped by hand, a file added by another program).
//
// A directory right below the root, under its own name in capitals and no
// link, is checked by one stat of its whole host path, with the mount it
// is on, in place of a stat of the root and one of it: only its own entry
// can change which host directory its DOS name stands for, as no other
// spelling comes before the capitals one; a mount made over it, or over
// the root or above, shows as another mount or identity, and moving it
// into another root changes its change time (on the file systems whose
// times tell every change, the only ones where this is done).
// The medium's own creations are entered in the kept listing, so a
// directory of many files costs the same per service as one of few.
//
// The listing only says what is where; every entry is then opened beneath
// the root (host_paths.h), so a tree changed since cannot lead out of it.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "media/host/host_changes.h"
#include "media/medium.h"

namespace emu {

class HostListing {
 public:
  // A host entry under one DOS name.
  struct Candidate {
    std::string host_name;
    EntryKind kind = EntryKind::none;
    std::filesystem::path path;  // canonical for what a link leads to
  };
  // A directory's identity and change times, as its check compares them.
  struct Stamp {
    ino_t inode = 0;
    dev_t device = 0;
    struct timespec modified {
    }, changed{};
    bool operator==(const Stamp& other) const;
  };
  struct Directory {
    std::filesystem::path host;  // canonical
    struct timespec modified {
    }, changed{};
    uint64_t checked = 0;  // the call in which the stamp was last compared
    ino_t inode = 0;
    dev_t device = 0;
    uint64_t mount = 0;  // the mount it is on, as its last stat told; 0 when unknown
    bool below_root = false;  // right below the root, under its DOS name and no link
    bool listed = false;
    bool fine_times = false;  // its change times alone tell every change
    int watch = -1;        // of its host changes, -1 for none
    uint64_t drained = 0;  // the last drain of the host's changes before the reading
    std::unordered_map<std::string, std::vector<Candidate>> by_name;  // in host name order
    std::vector<std::string> shown;  // DOS names of files and directories, sorted
    bool shown_stale = true;
    uint64_t read_in = 0;  // the call that last read the listing
    // Names found in capitals by one stat in the call probed_in; after
    // some, the directory is listed, which then costs no stat per name.
    struct Probe {
      Candidate candidate;
      struct stat info;
    };
    uint64_t probed_in = 0;
    std::unordered_map<std::string, Probe> probed;
    unsigned probes = 0;
  };

  explicit HostListing(const std::filesystem::path& root);
  ~HostListing();
  HostListing(const HostListing&) = delete;
  HostListing& operator=(const HostListing&) = delete;

  // DOS starts another service: every kept stamp is compared again.
  void next_call() { ++*calls_; }
  uint64_t call() const { return *calls_; }
  // The count of DOS calls, for open files that keep a stat for one call.
  std::shared_ptr<const uint64_t> calls() const { return calls_; }
  // The host directory of a DOS directory, followed from the root; nullptr
  // when there is none.
  Directory* directory(const MediumPath& dir);
  // True when a directory of the folder was found in this DOS call, so the
  // folder is there.
  bool found_in_this_call() const { return found_in_ == call(); }
  // The entry a DOS name stands for: the first host name of it that is a
  // file or a folder, else one that is refused; nullptr when none.
  const Candidate* candidate(const MediumPath& dir, const std::string& name);
  // The DOS names of a directory's files and subdirectories, sorted.
  const std::vector<std::string>* shown(const MediumPath& dir);
  static Stamp stamp_of(const Directory& d) { return {d.inode, d.device, d.modified, d.changed}; }
  // True when the directory's entries are known as they stand in this DOS
  // call from its change times alone (see host_changes.h): a stamp equal
  // to one taken before tells that no entry changed in between.
  bool stamp_tells_entries(const Directory& d) const {
    return d.listed && d.fine_times && d.watch < 0 && d.checked == call();
  }
  // The medium made (or replaced) an entry under its capitals name.
  void entered(Directory& d, const std::string& name, EntryKind kind);
  // The medium is about to remove a name itself.
  void removing(Directory& d, const std::string& name);
  // The medium removed or moved away a host name itself (host_removal.cpp).
  void removed(Directory& d, const std::string& name, const std::string& host_name);
  // The directory's names are read again when next wanted.
  void relist(Directory& d);
  // The kept listings of a directory removed or renamed, and of those in it.
  void forget_within(const MediumPath& dir);

  const std::filesystem::path& root() const { return root_; }
  // lstat(2) of a canonical path in the folder, walked from the root's
  // descriptor: a shorter walk than from the host's root.
  int stat_below(const std::filesystem::path& path, struct stat* info) const;
  // The root, open for finding entries beneath it; -1 while it is not there.
  int root_fd() const { return root_fd_; }
  // The first directory that could not be listed, and why; empty if none.
  const std::string& failure() const { return failure_; }
  unsigned reads() const { return reads_; }

 private:
  Directory* fresh(const std::filesystem::path& host, const MediumPath& dir,
                   const Directory* parent, const struct stat* known);
  bool unchanged_by_events(const Directory& d, const std::filesystem::path& host,
                           const Directory* parent) const;
  Directory* unchanged_below_root(const std::string& name);
  bool open_root(const struct stat& info);
  void list(Directory& d);
  void read_directory(Directory& d);
  bool classified(const Directory& d, const std::string& name, unsigned char type,
                  Candidate* c) const;
  void unlisted(const Directory& d, int error);
  void watch(Directory& d);
  void forget(const MediumPath& dir);
  const Candidate* find(Directory& d, const std::string& name);
  static bool same_stamp(const Directory& d, const struct stat& info);
  static void take_stamp(Directory& d, const struct stat& info);

  std::filesystem::path root_;  // canonical
  int root_fd_ = -1;
  ino_t root_inode_ = 0;
  dev_t root_device_ = 0;
  std::map<MediumPath, Directory> directories_;
  std::string failure_;
  unsigned reads_ = 0;
  std::shared_ptr<uint64_t> calls_ = std::make_shared<uint64_t>(1);  // the DOS call under way
  uint64_t found_in_ = 0;  // the call in which a directory was last found
  uint64_t drained_ = 0;                  // the call in which the host's changes were last read
  std::shared_ptr<HostChanges> changes_;  // from the first listing on
};

}  // namespace emu
